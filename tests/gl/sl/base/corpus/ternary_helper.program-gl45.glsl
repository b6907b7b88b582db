#pragma QOR source(1, "ternary_helper.glsl")
#pragma QOR stage(fragment)
#version 430

#line 2 1
layout(location=0) uniform int mode;
layout(location=1) uniform vec4 c;

layout(location=0) out vec4 frag_color;
vec4 select(int m)
{
  vec4 r;
  if(m==0)
    r = c;
  else if(m==1)
    r = c.bgra;
  else
    r = vec4(1.0);
  return m>2?r*0.5:m<0?-r:r;
}
void main()
{
#line 17 1
  frag_color = select(mode);
}
