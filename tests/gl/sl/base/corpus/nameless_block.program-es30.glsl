#pragma QOR source(1, "nameless_block.glsl")
#pragma QOR stage(vertex)
#version 300 es

precision highp float;
#line 2 1

#line 2 1
layout(std140) uniform Params
{
#line 2 1
  vec4 color;
#line 2 1
  float gain;
};
layout(location=0) in vec4 vertex;
void main()
{
#line 5 1
  gl_Position = vertex*gain;
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 300 es

precision mediump float;
#line 2 1

#line 2 1
layout(std140) uniform Params
{
#line 2 1
  highp vec4 color;
#line 2 1
  highp float gain;
};
#line 7 1
layout(location=0) out vec4 frag_color;
#line 10 1
void main()
{
#line 10 1
  frag_color = color*(gain*2.0);
}
// uniform block binding Params = 8
