// Cook-Torrance shading with a GGX distribution, Smith geometry and Schlick's
// Fresnel approximation, lit by the scene's lights and the environment.
import environment;
import lighting;
import shadow;

layout(set=1) uniform sampler2D fresnel_lookup;
layout(constant_id=auto) const bool use_image_based_lighting = false;

#pragma QOR stage(fragment)
// The world position, written by the standard vertex transform.
in vec4 world_vertex;

vec3 lambert_diffuse(vec3 base_color)
{
	return base_color/PI;
}

float normal_distribution_ggxtr(vec3 normal, vec3 halfway, float roughness)
{
	float alpha = roughness*roughness;
	float alpha2 = alpha*alpha;
	float n_dot_h = max(dot(normal, halfway), 0.0);
	float denom = n_dot_h*n_dot_h*(alpha2-1.0)+1.0;
	return alpha2/(PI*denom*denom);
}

float geometry_schlick_ggx(vec3 normal, vec3 dir, float k)
{
	float n_dot_d = max(dot(normal, dir), 0.0);
	return n_dot_d/(n_dot_d*(1.0-k)+k);
}

float geometry_smith(vec3 normal, vec3 look, vec3 light, float roughness)
{
	float r = roughness+1.0;
	float k = r*r/8.0;
	return geometry_schlick_ggx(normal, -look, k)*geometry_schlick_ggx(normal, light, k);
}

vec3 fresnel_schlick(vec3 halfway, vec3 look, vec3 base_color, float metalness)
{
	vec3 f0 = mix(vec3(0.04), base_color, metalness);
	return mix(f0, vec3(1.0), pow(1.0-max(dot(halfway, -look), 0.0), 5.0));
}

vec3 cooktorrance_one_light_direct(vec3 normal, vec3 look, vec3 light, vec3 base_color, float metalness, float roughness)
{
	vec3 halfway = normalize(light-look);
	vec3 fresnel = fresnel_schlick(halfway, look, base_color, metalness);
	vec3 k_diff = (1.0-fresnel)*(1.0-metalness);
	float n_dot_light = max(dot(normal, light), 0.0);
	float ndist = normal_distribution_ggxtr(normal, halfway, roughness);
	float geometry = geometry_smith(normal, look, light, roughness);
	float denom = max(4.0*max(dot(normal, -look), 0.0)*n_dot_light, 0.001);
	vec3 specular = fresnel*(ndist*geometry/denom);
	return (k_diff*lambert_diffuse(base_color)+specular)*n_dot_light;
}

vec3 cooktorrance_environment(vec3 normal, vec3 look, vec3 base_color, float metalness, float roughness)
{
	float n_dot_look = max(dot(normal, -look), 0.0);
	vec3 f0 = mix(vec3(0.04), base_color, metalness);
	vec2 scale_bias = texture(fresnel_lookup, vec2(roughness, n_dot_look)).xy;
	vec3 k_spec = f0*scale_bias.x+scale_bias.y;
	vec3 k_diff = (1.0-k_spec)*(1.0-metalness);
	if(use_image_based_lighting)
	{
		vec3 irradiance = get_irradiance_sample(normal);
		vec3 reflection = get_environment_sample(reflect(look, normal), roughness);
		return irradiance*base_color*k_diff+reflection*k_spec;
	}
	else
		return (k_diff*base_color+k_spec)*ambient_color.rgb;
}

vec3 cooktorrance_lighting(vec3 normal, vec3 look, vec3 base_color, float metalness, float roughness, float occlusion)
{
	vec3 color = vec3(0.0);
	for(int i=0; i<max_lights; ++i)
		if(light_sources[i].type!=0)
		{
			IncomingLight incoming = get_incoming_light(i, world_vertex.xyz);
			float shadow = get_shadow_factor(i, world_vertex);
			vec3 direct = cooktorrance_one_light_direct(normal, look, incoming.direction, base_color, metalness, roughness);
			color += direct*incoming.color*shadow;
		}
	color += cooktorrance_environment(normal, look, base_color, metalness, roughness)*occlusion;
	return color;
}
