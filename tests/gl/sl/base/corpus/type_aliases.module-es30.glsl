#pragma QOR source(1, "type_aliases.glsl")
#pragma QOR stage(fragment)

#line 5 1
struct Gradient
{
#line 5 1
  mat2x3 ends;
#line 5 1
  float bias;
};
#line 6 1
layout(location=0) uniform Gradient gradient;

layout(location=0) out vec4 frag_color;

void main()
{
  mat2x3 m = gradient.ends;
  m[1].gb = m[0].rg;
  frag_color = vec4(m*vec2(0.5, 0.5)+vec3(0.1), 1.0);
}
