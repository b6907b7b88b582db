#pragma QOR source(1, "shadowed_global_in_loop.glsl")
#pragma QOR stage(fragment)

#line 2 1
layout(location=0) uniform float u;
#line 6 1
layout(location=0) out vec4 c;

void main()
{
#line 8 1
  float x_1 = u*2.0;
#line 8 1
  for(int i = 0; i<3; ++i)
#line 8 1
    x_1 += u;
#line 8 1
  c = vec4(x_1);
}
