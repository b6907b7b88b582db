#pragma QOR source(1, "out_params.glsl")
#pragma QOR stage(fragment)
#version 430

#line 2 1
layout(location=0) uniform vec4 c;

layout(location=0) out vec4 frag_color;
void split(vec4 v, out vec3 rgb, out float a)
{
#line 5 1
  rgb = v.rgb;
#line 5 1
  a = v.a;
}
#line 6 1
void scale(inout vec3 v, float f)
{
#line 6 1
  v *= f;
}
#line 7 1
void main()
{
#line 7 1
  vec3 rgb;
#line 7 1
  float a;
#line 7 1
  split(c, rgb, a);
#line 7 1
  scale(rgb, 2.0);
#line 7 1
  frag_color = vec4(rgb, a);
}
