// texcoord read in a loop in a helper and in main.
import flat_effect;
layout(set=2) uniform sampler2D source;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
vec4 radial(int n)
{
	vec4 s = vec4(0.0);
	for(int i=0; i<n; ++i)
		s += texture(source, mix(texcoord, vec2(0.5), float(i)*0.02));
	return s/float(n);
}
void main() { frag_color = mix(radial(8), texture(source, texcoord), 0.5); }
