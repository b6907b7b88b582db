#pragma QOR source(1, "virtual_chain.glsl")
#pragma QOR stage(fragment)
#version 330

#line 3 1
layout(location=0) out vec4 frag_color;
#line 6 1
void main()
{
#line 6 1
  frag_color = vec4(vec3(0.0, 1.0, 0.0), 1.0);
}
