#pragma QOR source(1, "spec_constant_arithmetic.glsl")
#pragma QOR stage(fragment)
#version 300 es

precision mediump float;
#line 4 1
uniform float values[8];

layout(location=0) out vec4 frag_color;
precision mediump int;
#line 7 1
float total()
{
#line 7 1
  float t = 0.0;
#line 7 1
  for(int i = 0; i<4; ++i)
#line 7 1
    t += values[i];
#line 7 1
  return t*2.0;
}
#line 8 1
void main()
{
#line 8 1
  frag_color = vec4(total());
}
