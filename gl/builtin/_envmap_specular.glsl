// The environment prefiltered with the GGX distribution for one roughness.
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
	float weight = 0.0;
	for(int i=0; i<n_samples; ++i)
	{
		vec3 halfway = frame*ndist_ggxtr_importance_sample(hammersley(i, n_samples), roughness);
		vec3 light = reflect(-normal, halfway);
		float n_dot_l = dot(normal, light);
		if(n_dot_l>0.0)
		{
			sum += textureLod(environment_map, light, 0.0).rgb*n_dot_l;
			weight += n_dot_l;
		}
	}
	frag_color = sum/max(weight, 0.0001);
}
