// The basic material: Phong shading with optional maps for every parameter.
import qor_interface;
import common;
import lighting;
import shadow;
import environment;

struct BasicMaterialParameters
{
	vec4 diffuse;
	vec4 specular;
	vec4 emission;
	float shininess;
	float reflectivity;
};

layout(set=1) uniform BasicMaterial
{
	BasicMaterialParameters basic_material;
	AlphaCutoffParams alpha_cutoff;
};

layout(set=1) uniform sampler2D diffuse_map;
layout(set=1) uniform sampler2D specular_map;
layout(set=1) uniform sampler2D shininess_map;
layout(set=1) uniform sampler2D emission_map;
layout(set=1) uniform sampler2D reflectivity_map;
layout(constant_id=auto) const bool use_diffuse_map = false;
layout(constant_id=auto) const bool use_specular = false;
layout(constant_id=auto) const bool use_specular_map = false;
layout(constant_id=auto) const bool use_shininess_map = false;
layout(constant_id=auto) const bool use_emission = false;
layout(constant_id=auto) const bool use_emission_map = false;
layout(constant_id=auto) const bool use_reflectivity = false;
layout(constant_id=auto) const bool use_reflectivity_map = false;

#pragma QOR stage(fragment)
virtual vec4 get_diffuse_color()
{
	if(use_diffuse_map)
		return texture(diffuse_map, texcoord.xy);
	else
		return basic_material.diffuse;
}

virtual vec3 get_specular_color()
{
	if(use_specular_map)
		return texture(specular_map, texcoord.xy).rgb;
	else
		return basic_material.specular.rgb;
}

virtual float get_shininess_value()
{
	if(use_shininess_map)
		return texture(shininess_map, texcoord.xy).r*255.0;
	else
		return basic_material.shininess;
}

virtual vec3 get_emission_color()
{
	if(use_emission_map)
		return texture(emission_map, texcoord.xy).rgb;
	else
		return basic_material.emission.rgb;
}

virtual float get_reflectivity_value()
{
	if(use_reflectivity_map)
		return texture(reflectivity_map, texcoord.xy).r;
	else
		return basic_material.reflectivity;
}

vec3 phong_ambient(vec3 diffuse_color)
{
	return ambient_color.rgb*diffuse_color;
}

vec3 phong_one_light(vec3 light_dir, vec3 normal, vec3 look, vec3 light_color, vec3 diffuse_color, vec3 specular_color, float shininess)
{
	float diffuse_intensity = max(dot(light_dir, normal), 0.0);
	vec3 color = light_color*diffuse_color*diffuse_intensity;
	if(use_specular)
	{
		float specular_intensity = pow(max(dot(reflect(look, normal), light_dir), 0.0), shininess);
		color += light_color*specular_color*specular_intensity;
	}
	return color;
}

vec3 phong_lighting(vec3 normal, vec3 look, vec3 diffuse_color, vec3 specular_color, float shininess)
{
	vec3 color = phong_ambient(diffuse_color);
	for(int i=0; i<max_lights; ++i)
		if(light_sources[i].type!=0)
		{
			IncomingLight incoming = get_incoming_light(i, world_vertex.xyz);
			float shadow = get_shadow_factor(i, world_vertex);
			color += phong_one_light(incoming.direction, normal, look, incoming.color, diffuse_color, specular_color, shininess)*shadow;
		}
	if(use_emission)
		color += get_emission_color();
	if(use_reflectivity)
		color += get_reflection(normal, look)*get_reflectivity_value();
	return color;
}

void main()
{
	vec4 diffuse_color = get_diffuse_color();
	vec3 normal = get_fragment_normal();
	vec3 color = phong_lighting(normal, normalize(world_look_dir), diffuse_color.rgb, get_specular_color(), get_shininess_value());
	frag_color = vec4(color, apply_alpha_cutoff(diffuse_color.a, alpha_cutoff));
}
