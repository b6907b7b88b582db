// Integer hashing with shifts, masks and modulo, and flat varyings between stages.
uniform uint seed;
#pragma QOR stage(vertex)
layout(location=0) in vec4 vertex;
flat out uvec2 cell;
void main()
{
	gl_Position = vertex;
	ivec2 p = ivec2(vertex.xy*16.0);
	cell = uvec2(uint(p.x&15), uint(p.y%16));
}
#pragma QOR stage(fragment)
flat in uvec2 cell;
layout(location=0) out vec4 frag_color;
uint hash(uint x)
{
	x = x^(x>>16u);
	x *= 2146121005u;
	x = (x^(x>>15u))|1u;
	x <<= 2;
	return x%1021u;
}
void main()
{
	uint h = hash(cell.x^(cell.y<<4u)^seed);
	int bits = int(h&255u)&~3;
	bits >>= 1;
	frag_color = vec4(float(h)/1021.0, float(bits)/127.0, float(-bits>>1), 1.0);
}
