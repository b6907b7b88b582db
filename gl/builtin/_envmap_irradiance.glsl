// The irradiance map: the cosine-weighted average of the environment around
// each face direction.
import cubemap_effect;
import _pbr_prefilter;

#pragma QOR stage(fragment)
layout(location=0) out vec3 frag_color;

void main()
{
	vec3 normal = normalize(texcoord);
	vec3 up = (abs(normal.z)<0.999 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0));
	vec3 tangent = normalize(cross(up, normal));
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
