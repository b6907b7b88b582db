#pragma QOR source(1, "early_return.glsl")
#pragma QOR stage(fragment)

#line 2 1
layout(location=0) uniform float v;

layout(location=0) out vec4 frag_color;
float clamp01(float x)
{
#line 5 1
  if(x<0.0)
#line 5 1
    return 0.0;
#line 5 1
  if(x>1.0)
#line 5 1
    return 1.0;
#line 5 1
  return x;
}
#line 6 1
float sign_of(float x)
{
#line 6 1
  if(x<0.0)
#line 6 1
    return -1.0;
  else
#line 6 1
    return 1.0;
}
#line 7 1
void main()
{
#line 7 1
  frag_color = vec4(clamp01(v), sign_of(v), clamp01(-v), 1.0);
}
