#pragma QOR source(1, "nameless_block.glsl")
#pragma QOR stage(vertex)

#line 2 1

#line 2 1
layout(std140, binding=8) uniform Params
{
#line 2 1
  vec4 color;
#line 2 1
  float gain;
};
layout(location=0) in vec4 vertex;
void main()
{
#line 5 1
  gl_Position = vertex*gain;
}
#pragma QOR stage(fragment)

#line 2 1

#line 2 1
layout(std140, binding=8) uniform Params
{
#line 2 1
  vec4 color;
#line 2 1
  float gain;
};
#line 7 1
layout(location=0) out vec4 frag_color;
#line 10 1
void main()
{
#line 10 1
  frag_color = color*(gain*2.0);
}
