#pragma QOR source(1, "import_flat_effect_only.glsl")
#pragma QOR source(2, "flat_effect.glsl")
#pragma QOR stage(vertex)
#version 300 es

precision highp float;
#line 3 2
layout(location=0) in vec4 vertex;
#line 8 2
out vec2 texcoord;
#line 5 2
void main()
{
  gl_Position = vertex;
  texcoord = vertex.xy*0.5+0.5;
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 300 es

precision lowp sampler2D;
#line 3 1
uniform sampler2D source;
precision mediump float;
#line 5 1
layout(location=0) out vec4 frag_color;
in vec2 texcoord;
#line 6 1
void main()
{
#line 6 1
  frag_color = texture(source, texcoord).bgra;
}
// texture binding source = 26
