// Vignetting: the part of a circular aperture cut off towards the edges, times
// the natural fall-off of light with the angle from the axis.
import flat_effect;

layout(set=2) uniform Vignette
{
	vec2 coord_scale;
	vec4 optical;
	vec2 optical_range;
	float natural;
};

layout(set=2) uniform sampler2D source;

#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
	vec2 r = (texcoord*2.0-1.0)*coord_scale;
	float r_sq = dot(r, r);
	float optical_factor = 1.0;
	if(r_sq>=optical_range.y)
		optical_factor = 0.0;
	else if(r_sq>=optical_range.x)
	{
		// The segment of the aperture circle beyond a chord at distance h from its centre.
		float h = sqrt(r_sq)-optical.x;
		optical_factor = (optical.z*acos(h/optical.y)-sqrt(optical.z-h*h)*h)/optical.w;
	}
	float c = 1.0/(1.0+r_sq*natural);
	vec4 incoming = texture(source, texcoord);
	frag_color = vec4(incoming.rgb*(optical_factor*c*c), incoming.a);
}
