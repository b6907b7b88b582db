// Environment map lookups: reflections, parallax-corrected samples and irradiance.
layout(set=0) uniform EnvMap
{
	mat4 env_world_matrix;
	mat4 world_env_matrix;
	mat4 env_projection_matrix;
	mat4 env_projection_inverse;
};

layout(set=0) uniform samplerCube environment_map;
layout(set=0) uniform samplerCube environment_depth;
layout(set=0) uniform samplerCube irradiance_map;

#pragma QOR stage(fragment)
virtual vec3 get_environment_sample(vec3 direction, float roughness)
{
	float lod = (2.0-roughness)*roughness*float(textureQueryLevels(environment_map)-1);
	return textureLod(environment_map, mat3(env_world_matrix)*direction, lod).rgb;
}

// The depth map stores projected depth along the axis of each face.
bool is_env_obscured(vec3 pos)
{
	float p22 = env_projection_matrix[2][2];
	float p32 = env_projection_matrix[3][2];
	float depth = p32/(texture(environment_depth, pos).r+p22);
	vec3 a = abs(pos);
	return depth<max(max(a.x, a.y), a.z);
}

virtual vec3 get_environment_sample(vec3 position, vec3 direction, float roughness)
{
	vec3 start = (env_world_matrix*vec4(position, 1.0)).xyz;
	vec3 dir = normalize(mat3(env_world_matrix)*direction);
	if(is_env_obscured(start))
		return textureLod(environment_map, start, roughness).rgb;

	/* Points on the ray are taken at equal angles as seen from the centre of
	the map.  With theta the angle between the start and the ray, the point at
	angle phi lies at distance |start|*sin(phi)/sin(theta-phi). */
	const float max_step = 0.06;
	const int max_steps = int(3.14159/max_step);
	float start_dist = length(start);
	if(start_dist>0.0)
	{
		float theta = acos(clamp(dot(start/start_dist, dir), -1.0, 1.0));
		int n_steps = clamp(int(ceil(theta/max_step)), 1, max_steps);
		float step_angle = theta/float(n_steps);
		float prev_t = 0.0;
		for(int i=1; i<max_steps; ++i)
		{
			if(i>=n_steps)
				break;
			float phi = step_angle*float(i);
			float t = start_dist*sin(phi)/sin(theta-phi);
			if(is_env_obscured(start+dir*t))
			{
				float near_t = prev_t;
				float far_t = t;
				for(int j=0; j<5; ++j)
				{
					float mid_t = (near_t+far_t)*0.5;
					if(is_env_obscured(start+dir*mid_t))
						far_t = mid_t;
					else
						near_t = mid_t;
				}
				return textureLod(environment_map, start+dir*far_t, roughness).rgb;
			}
			prev_t = t;
		}
	}

	return textureLod(environment_map, dir, roughness).rgb;
}

virtual vec3 get_reflection(vec3 normal, vec3 look)
{
	return get_environment_sample(reflect(look, normal), 0.0);
}

virtual vec3 get_reflection(vec3 position, vec3 normal, vec3 look)
{
	return get_environment_sample(position, reflect(look, normal), 0.0);
}

virtual vec3 get_irradiance_sample(vec3 normal)
{
	return texture(irradiance_map, mat3(env_world_matrix)*normal).rgb;
}
