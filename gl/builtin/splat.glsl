// The splat material: up to three physically based materials per vertex,
// chosen by the vertex groups and blended by the vertex weights.
import common;
import cooktorrance;

struct SplatMaterialParameters
{
	vec4 base_color;
	vec4 tint;
	vec4 emission;
	float metalness;
	float roughness;
	int base_color_layer;
	int normal_layer;
	int metalness_layer;
	int roughness_layer;
	int occlusion_layer;
	int emission_layer;
};

const int max_materials = 128;

layout(set=1) uniform SplatMaterial
{
	SplatMaterialParameters splat_materials[max_materials];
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

		SplatMaterialParameters material = splat_materials[group[i]];
		vec2 tc = texcoord.xy;
		vec4 color = material.base_color;
		if(use_base_color_map && material.base_color_layer>=0)
			color = texture(base_color_array, vec3(tc, float(material.base_color_layer)));
		base_color += color*material.tint*w;

		vec3 n = vec3(0.0, 0.0, 1.0);
		if(use_normal_map && material.normal_layer>=0)
			n = texture(normal_array, vec3(tc, float(material.normal_layer))).xyz*2.0-1.0;
		splat_normal += n*w;

		float m = material.metalness;
		if(use_metalness_map && material.metalness_layer>=0)
			m = texture(metalness_array, vec3(tc, float(material.metalness_layer))).r;
		metalness += m*w;

		float r = material.roughness;
		if(use_roughness_map && material.roughness_layer>=0)
			r = texture(roughness_array, vec3(tc, float(material.roughness_layer))).r;
		roughness += r*w;

		if(use_occlusion_map)
		{
			float o = 1.0;
			if(material.occlusion_layer>=0)
				o = texture(occlusion_array, vec3(tc, float(material.occlusion_layer))).r;
			occlusion += o*w;
		}

		vec3 e = material.emission.rgb;
		if(use_emission_map && material.emission_layer>=0)
			e = texture(emission_array, vec3(tc, float(material.emission_layer))).rgb;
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
