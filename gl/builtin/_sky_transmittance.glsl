// The transmittance lookup table: rows by height, columns by the cosine of
// the zenith angle.
import flat_effect;
import _sky;

#pragma QOR stage(fragment)
layout(location=0) out vec3 frag_color;

void main()
{
	float height = texcoord.x*texcoord.x*atmosphere_thickness;
	float z = texcoord.y;
	frag_color = exp(-raymarch_path(height, vec3(sqrt(1.0-z*z), 0.0, z)).optical_depth);
}
