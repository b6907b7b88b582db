// A shader of the outside corpus: its comments are left out.
#version 150
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
out gl_PerVertex {
  vec4 gl_Position;
} foo;
void main()
{
}
