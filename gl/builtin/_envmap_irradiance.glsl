// The irradiance map: the cosine-weighted average of the environment around
// each face direction.
import cubemap_effect;
import _pbr_prefilter;

#pragma QOR stage(fragment)
layout(location=0) out vec3 frag_color;

void main()
{
	vec3 normal = normalize(texcoord);
	// The tangent drops the smaller of x and y, so it never degenerates.
	vec3 tangent = normalize(abs(normal.x)>abs(normal.y) ? vec3(-normal.z, 0.0, normal.x) : vec3(0.0, -normal.z, normal.y));
	mat3 frame = mat3(tangent, cross(normal, tangent), normal);
	vec3 sum = vec3(0.0);
	for(int i=0; i<n_samples; ++i)
	{
		vec2 uv = hammersley(i, n_samples);
		vec3 dir = uv_to_hemisphere(uv.x, sqrt(1.0-uv.y));
		sum += textureLod(environment_map, frame*dir, 0.0).rgb;
	}
	frag_color = sum/float(n_samples);
}
