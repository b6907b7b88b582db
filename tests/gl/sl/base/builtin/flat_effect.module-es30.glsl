#pragma QOR source(1, "flat_effect.glsl")
#pragma QOR stage(vertex)

#line 3 1
layout(location=0) in vec4 vertex;

void main()
{
  gl_Position = vertex;
}
