#pragma QOR source(1, "matrix_helpers.glsl")
#pragma QOR stage(vertex)
#version 330

#line 2 1
uniform float angle;

layout(location=0) in vec4 vertex;
#line 7 1
void main()
{
#line 5 1
  float c = cos(angle);
#line 5 1
  float s = sin(angle);

  gl_Position = vec4(mat2(vec2(c, s), vec2(-s, c))*vertex.xy, vertex.zw);
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
