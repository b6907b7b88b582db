#pragma QOR source(1, "flat_effect.glsl")
#pragma QOR stage(vertex)
#version 330

#line 3 1
layout(location=0) in vec4 vertex;

void main()
{
  gl_Position = vertex;
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
