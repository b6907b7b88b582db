#pragma QOR source(1, "shadow_global_local.glsl")
#pragma QOR stage(fragment)

#line 2 1
layout(location=0) uniform float a;
#line 5 1
layout(location=0) out vec4 frag_color;

void main()
{
  float r = a*3.0+2.0;
  for(int k = 0; k<1; ++k)
  {
#line 10 1
    r += r;
  }
#line 11 1
  r = r*r;
  frag_color = vec4(r);
}
