// Shadow map lookups for the lights.
import lighting;

struct ShadowParameters
{
	int type;
	float darkness;
	int matrix_index;
	vec4 region;
	vec2 bias;
};

layout(set=0) uniform ShadowMap
{
	ShadowParameters shadows[max_lights];
	mat4 shd_world_matrix[max_lights*4];
};

layout(set=0) uniform sampler2DShadow shadow_map;
layout(constant_id=auto) const bool use_shadow_map = false;

#pragma QOR stage(fragment)
virtual float get_shadow_factor(int index, vec4 world_pos)
{
	if(!use_shadow_map)
		return 1.0;

	int type = shadows[index].type;
	int matrix_index = shadows[index].matrix_index;
	vec2 bias = shadows[index].bias;
	vec3 coord;
	if(type==1)
	{
		coord = (shd_world_matrix[matrix_index]*world_pos).xyz;
		coord.z -= bias.x;
	}
	else if(type==2)
	{
		// Of the four matrices the one whose region holds the point gives the largest w.
		vec4 clip = shd_world_matrix[matrix_index]*world_pos;
		for(int i=1; i<4; ++i)
		{
			vec4 c = shd_world_matrix[matrix_index+i]*world_pos;
			if(c.w>clip.w)
				clip = c;
		}
		coord = clip.xyz/clip.w;
		coord.z = (coord.z+bias.x)/bias.y-bias.x;
	}
	else
		return 1.0;

	if(coord.x<0.0 || coord.x>1.0 || coord.y<0.0 || coord.y>1.0)
		return 1.0;

	vec4 region = shadows[index].region;
	float lit = texture(shadow_map, vec3(coord.xy*region.zw+region.xy, min(coord.z, 1.0)));
	return mix(1.0, lit, shadows[index].darkness);
}
