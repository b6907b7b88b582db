#pragma QOR source(1, "layout_defaults.glsl")
#pragma QOR stage(vertex)

#line 6 1
layout(location=0) in vec4 position;
layout(location=1) in vec2 coord;
layout(location=0) out vec2 uv;
#line 8 1
void main()
{
#line 8 1
  gl_Position = position;
#line 8 1
  uv = coord;
}
#pragma QOR stage(fragment)

#line 2 1
layout(binding=94) uniform sampler2D first;
layout(binding=82) uniform sampler2D second;

#line 4 1
layout(std140, binding=23) uniform Colors
{
#line 4 1
  vec4 a;
#line 4 1
  vec4 b;
};
#line 10 1
layout(location=0) out vec4 result;
layout(location=0) in vec2 uv;
#line 11 1
void main()
{
#line 11 1
  result = texture(first, uv)*a+texture(second, uv)*b;
}
