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
	vec3 down = get_fragment_position(texcoord-vec2(0.0, texel.y));
	vec3 up = get_fragment_position(texcoord+vec2(0.0, texel.y));
	vec3 normal = normalize(cross(get_slope(left, center, right), get_slope(down, center, up)));

	vec3 r = texture(rotate, gl_FragCoord.xy/4.0).xyz*2.0-1.0;
	vec3 tangent = normalize(r-normal*dot(r, normal));
	mat3 frame = mat3(tangent, cross(normal, tangent), normal)*occlusion_radius;
	vec3 near_center = center-normalize(center)*occlusion_radius;

	float counted = 0.0;
	float occluded = 0.0;
	for(int i=0; i<n_samples; ++i)
	{
		vec3 point = center+frame*sample_points[i];
		vec3 ndc = project(point);
		float stored_z = get_fragment_position(ndc.xy*0.5+0.5).z;
		if(stored_z<=near_center.z)
		{
			counted += 1.0;
			if(stored_z>point.z)
				occluded += 1.0;
		}
	}
	// With no sample counted nothing is known to occlude.
	frag_out = 1.0-occluded/max(counted, 1.0);
}
