// The splat material: up to three physically based materials per vertex,
// chosen by the vertex groups and blended by the vertex weights.
import common;
import cooktorrance;

const int max_materials = 128;

// Parallel arrays rather than an array of structures: the material fills each
// with one uniform, which keeps the whole block within its uniform store.
layout(set=1) uniform SplatMaterial
{
	vec4 splat_base_color[max_materials];
	vec4 splat_tint[max_materials];
	vec4 splat_emission[max_materials];
	float splat_metalness[max_materials];
	float splat_roughness[max_materials];
	int splat_base_color_layer[max_materials];
	int splat_normal_layer[max_materials];
	int splat_metalness_layer[max_materials];
	int splat_roughness_layer[max_materials];
	int splat_occlusion_layer[max_materials];
	int splat_emission_layer[max_materials];
};

layout(set=1) uniform sampler2DArray base_color_array;
layout(set=1) uniform sampler2DArray normal_array;
layout(set=1) uniform sampler2DArray metalness_array;
layout(set=1) uniform sampler2DArray roughness_array;
layout(set=1) uniform sampler2DArray occlusion_array;
layout(set=1) uniform sampler2DArray emission_array;
layout(constant_id=auto) const bool use_base_color_map = false;
layout(constant_id=auto) const bool use_metalness_map = false;
layout(constant_id=auto) const bool use_roughness_map = false;
layout(constant_id=auto) const bool use_occlusion_map = false;
layout(constant_id=auto) const bool use_emission = false;
layout(constant_id=auto) const bool use_emission_map = false;

#pragma QOR stage(fragment)
void main()
{
	vec4 base_color = vec4(0.0);
	vec3 splat_normal = vec3(0.0);
	float metalness = 0.0;
	float roughness = 0.0;
	float occlusion = (use_occlusion_map ? 0.0 : 1.0);
	vec3 emission = vec3(0.0);

	// A layer below 0 takes the parameter instead of the array.
	for(int i=0; i<3; ++i)
	{
		float w = weight[i];
		if(w<=0.0)
			continue;

		uint s = group[i];
		vec2 tc = texcoord.xy;
		vec4 color = splat_base_color[s];
		if(use_base_color_map && splat_base_color_layer[s]>=0)
			color = texture(base_color_array, vec3(tc, float(splat_base_color_layer[s])));
		base_color += color*splat_tint[s]*w;

		vec3 n = vec3(0.0, 0.0, 1.0);
		if(use_normal_map && splat_normal_layer[s]>=0)
			n = texture(normal_array, vec3(tc, float(splat_normal_layer[s]))).xyz*2.0-1.0;
		splat_normal += n*w;

		float m = splat_metalness[s];
		if(use_metalness_map && splat_metalness_layer[s]>=0)
			m = texture(metalness_array, vec3(tc, float(splat_metalness_layer[s]))).r;
		metalness += m*w;

		float r = splat_roughness[s];
		if(use_roughness_map && splat_roughness_layer[s]>=0)
			r = texture(roughness_array, vec3(tc, float(splat_roughness_layer[s]))).r;
		roughness += r*w;

		if(use_occlusion_map)
		{
			float o = 1.0;
			if(splat_occlusion_layer[s]>=0)
				o = texture(occlusion_array, vec3(tc, float(splat_occlusion_layer[s]))).r;
			occlusion += o*w;
		}

		vec3 e = splat_emission[s].rgb;
		if(use_emission_map && splat_emission_layer[s]>=0)
			e = texture(emission_array, vec3(tc, float(splat_emission_layer[s]))).rgb;
		emission += e*w;
	}

	vec3 normal;
	if(use_normal_map)
		normal = normalize(world_tbn_matrix*normalize(splat_normal));
	else
		normal = normalize(world_normal);
	vec3 color = cooktorrance_lighting(normal, normalize(world_look_dir), base_color.rgb, metalness, roughness, occlusion);
	if(use_emission)
		color += emission;
	frag_color = vec4(color, base_color.a);
}
