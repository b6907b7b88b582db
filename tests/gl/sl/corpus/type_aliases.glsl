// Type aliases of the module's own, for a scalar, a vector and a non-square matrix.
typedef float scalar;
typedef vec3 rgb;
typedef mat2x3 rgb_pair;
struct Gradient { rgb_pair ends; scalar bias; };
uniform Gradient gradient;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
rgb at(Gradient g, scalar t) { return g.ends*vec2(1.0-t, t)+vec3(g.bias); }
void main()
{
	rgb_pair m = gradient.ends;
	m[1].gb = m[0].rg;
	frag_color = vec4(at(Gradient(m, 0.1), 0.5), 1.0);
}
