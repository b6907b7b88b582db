#pragma QOR source(1, "arrays_sized_by_use.glsl")
#pragma QOR stage(vertex)
#version 330

#line 3 1
layout(location=0) in vec4 vertex;
#line 7 1
out float weights[3];
#line 4 1
void main()
{
  gl_Position = vertex;

  weights[0] = vertex.x;
  weights[2] = vertex.y;
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 330

#line 12 1
layout(location=0) out vec4 frag_color;
in float weights[3];
#line 13 1
void main()
{
#line 13 1
  frag_color = vec4(weights[0], weights[1], weights[2], 1.0);
}
