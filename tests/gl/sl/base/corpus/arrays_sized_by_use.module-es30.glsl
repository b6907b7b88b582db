#pragma QOR source(1, "arrays_sized_by_use.glsl")
#pragma QOR stage(vertex)

#line 3 1
layout(location=0) in vec4 vertex;
#line 7 1
layout(location=0) out float weights[3];
#line 4 1
void main()
{
  gl_Position = vertex;

  weights[0] = vertex.x;
  weights[2] = vertex.y;
}
#pragma QOR stage(fragment)

#line 12 1
layout(location=0) out vec4 frag_color;
layout(location=0) in float weights[3];
#line 13 1
void main()
{
#line 13 1
  frag_color = vec4(weights[0], weights[1], weights[2], 1.0);
}
