#pragma QOR source(1, "global_constants.glsl")
#pragma QOR stage(fragment)
#version 430

#line 3 1
const vec3 weights = vec3(0.25, 0.5, 0.25);

layout(location=0) uniform float t;

layout(location=0) out vec4 frag_color;

float blend()
{
#line 9 1
  float s = 0.0;
#line 9 1
  for(int i = 0; i<3; ++i)
#line 9 1
    s += weights[i]*sin((t+float(i))*2.0*3.14159265);
#line 9 1
  return s;
}
#line 10 1
void main()
{
#line 10 1
  frag_color = vec4(blend());
}
