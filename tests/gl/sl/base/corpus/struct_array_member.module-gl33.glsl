#pragma QOR source(1, "struct_array_member.glsl")
#pragma QOR stage(fragment)
#version 120

#line 2 1
struct Palette
{
#line 2 1
  vec3 colors[3];
};
#line 3 1
layout(location=0) uniform float t;

layout(location=0) out vec4 frag_color;

void main()
{
#line 6 1
  Palette p_1;
#line 6 1
  p_1.colors[0] = vec3(1.0, 0.0, 0.0);
#line 6 1
  p_1.colors[1] = vec3(0.0, 1.0, 0.0);
#line 6 1
  p_1.colors[2] = vec3(0.0, 0.0, 1.0);
  frag_color = vec4(p_1.colors[int(t)%3], 1.0);
}
