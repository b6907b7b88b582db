#pragma QOR source(1, "unused_code.glsl")
#pragma QOR stage(fragment)
#version 300 es

precision mediump float;
#line 3 1
uniform float used;
#line 7 1
layout(location=0) out vec4 frag_color;

void main()
{
#line 9 1
  frag_color = vec4(used);
}
