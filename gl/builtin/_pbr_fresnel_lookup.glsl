// The Fresnel lookup texture of the physically based materials: scale and
// bias of the reflectance at normal incidence, by roughness and n.v.
import _pbr_prefilter;

#pragma QOR stage(vertex)
layout(location=0) in vec4 vertex;

void main()
{
	gl_Position = vertex;
	out vec2 texcoord = vertex.xy*0.5+0.5;
}

#pragma QOR stage(fragment)
layout(location=0) out vec2 frag_out;

void main()
{
	float rough = texcoord.x;
	float n_dot_v = texcoord.y;
	vec3 look = vec3(sqrt(1.0-n_dot_v*n_dot_v), 0.0, -n_dot_v);
	float k = rough*rough/2.0;
	vec2 sum = vec2(0.0);
	for(int i=0; i<n_samples; ++i)
	{
		vec3 halfway = ndist_ggxtr_importance_sample(hammersley(i, n_samples), rough);
		vec3 light = reflect(look, halfway);
		if(light.z>0.0)
		{
			float h_dot_look = dot(halfway, look);
			float geometry = (n_dot_v/(n_dot_v*(1.0-k)+k))*(light.z/(light.z*(1.0-k)+k));
			float ng = geometry*h_dot_look/(halfway.z*look.z);
			float a = pow(1.0+h_dot_look, 5.0);
			sum += vec2(ng*(1.0-a), ng*a);
		}
	}
	frag_out = sum/float(n_samples);
}
