#pragma QOR source(1, "layout_defaults.glsl")
#pragma QOR stage(vertex)
#version 300 es

precision highp float;
#line 6 1
layout(location=0) in vec4 position;
layout(location=1) in vec2 coord;
out vec2 uv;
#line 8 1
void main()
{
#line 8 1
  gl_Position = position;
#line 8 1
  uv = coord;
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 300 es

precision lowp sampler2D;
#line 2 1
uniform sampler2D first;
uniform sampler2D second;
precision mediump float;
#line 4 1

#line 4 1
layout(std140) uniform Colors
{
#line 4 1
  vec4 a;
#line 4 1
  vec4 b;
};
#line 10 1
layout(location=0) out vec4 result;
in vec2 uv;
#line 11 1
void main()
{
#line 11 1
  result = texture(first, uv)*a+texture(second, uv)*b;
}
// texture binding first = 30
// texture binding second = 18
// uniform block binding Colors = 23
