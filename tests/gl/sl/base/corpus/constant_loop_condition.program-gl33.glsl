#pragma QOR source(1, "constant_loop_condition.glsl")
#pragma QOR stage(fragment)
#version 330

#line 2 1
uniform vec4 c;

layout(location=0) out vec4 frag_color;
void main()
{
#line 12 1
  frag_color = c*0.5;
}
