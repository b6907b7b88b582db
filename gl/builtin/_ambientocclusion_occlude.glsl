// Ambient occlusion from the depth buffer: the share of sample points around
// each fragment that stored depth covers.
import flat_effect;
import _ambientocclusion;

#pragma QOR stage(fragment)
layout(location=0) out float frag_out;

void main()
{
	vec2 texel = 1.0/vec2(textureSize(depth, 0));
	vec3 center = get_fragment_position(texcoord);
	vec3 left = get_fragment_position(texcoord-vec2(texel.x, 0.0));
	vec3 right = get_fragment_position(texcoord+vec2(texel.x, 0.0));
	vec3 bottom = get_fragment_position(texcoord-vec2(0.0, texel.y));
	vec3 top = get_fragment_position(texcoord+vec2(0.0, texel.y));
	vec3 normal = normalize(cross(get_slope(left, center, right), get_slope(bottom, center, top)));
	vec3 tangent = (abs(normal.x)>abs(normal.y) ? vec3(-normal.z, 0.0, normal.x) : vec3(0.0, -normal.z, normal.y));
	vec3 binormal = cross(normal, tangent);

	// One of 16 turns about the normal, repeating every four pixels.
	vec3 v = texture(rotate, gl_FragCoord.xy/4.0).xyz*2.0-1.0;
	mat3 rotation = mat3(vec3(v.x, v.y, 0.0), vec3(v.z, v.x, 0.0), vec3(0.0, 0.0, 1.0));
	mat3 transform = mat3(tangent, binormal, normal)*rotation*occlusion_radius;
	// Surfaces further in front than the radius do not shade this one.
	float min_depth = project(center+vec3(0.0, 0.0, occlusion_radius)).z;

	float counted = 0.0;
	float occluded = 0.0;
	for(int i=0; i<n_samples; ++i)
	{
		vec3 p = project(center+transform*sample_points[i]);
		float z = texture(depth, p.xy*0.5+0.5).r;
		if(z>=min_depth)
		{
			counted += 1.0;
			if(z<p.z)
				occluded += 1.0;
		}
	}
	// With no sample counted nothing is known to occlude.
	frag_out = 1.0-occluded/max(counted, 1.0);
}
