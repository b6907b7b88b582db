#pragma QOR source(1, "bit_operations.glsl")
#pragma QOR stage(vertex)
#version 410

#line 4 1
layout(location=0) in vec4 vertex;
layout(location=1) flat out uvec2 cell;
void main()
{
  gl_Position = vertex;
  ivec2 p = ivec2(vertex.xy*16.0);
  cell = uvec2(uint(p.x&15), uint(p.y%16));
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 430

#line 2 1
layout(location=0) uniform uint seed;
#line 13 1
layout(location=1) flat in uvec2 cell;
layout(location=0) out vec4 frag_color;
#line 23 1
void main()
{
#line 15 1
  uint x = cell.x^cell.y<<4u^seed;

  x = x^x>>16u;
  x *= 2146121005u;
  x = x^x>>15u|1u;
  x <<= 2;
#line 25 1
  uint h = x%1021u;
  int bits = int(h&255u)&-4;
  bits >>= 1;
  frag_color = vec4(float(h)/1021.0, float(bits)/127.0, float(-bits>>1), 1.0);
}
