#pragma QOR source(1, "constant_condition_helper.glsl")
#pragma QOR stage(fragment)
#version 300 es

precision mediump float;
#line 3 1
uniform vec4 c;

layout(location=0) out vec4 frag_color;
#line 8 1
void main()
{
#line 8 1
  frag_color = c*2.0+(c+1.0)+c;
}
