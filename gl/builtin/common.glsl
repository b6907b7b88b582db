// The standard vertex transform and the fragment helpers of the materials.
import qor_interface;
import shadow;

struct AlphaCutoffParams
{
	float cutoff;
	float feather;
};

layout(set=1) uniform sampler2D normal_map;
layout(constant_id=auto) const bool use_instancing = false;
layout(constant_id=auto) const bool use_normal_map = false;
layout(constant_id=auto) const bool use_alpha_cutoff = false;

#pragma QOR stage(vertex)
virtual vec4 get_vertex_position()
{
	return vertex;
}

virtual vec3 get_vertex_normal()
{
	return normal;
}

virtual mat4 get_vertex_transform()
{
	if(use_instancing)
		return transpose(mat4(instance_transform[0], instance_transform[1], instance_transform[2], vec4(0.0, 0.0, 0.0, 1.0)));
	else
		return world_obj_matrix;
}

virtual mat3 get_normal_transform()
{
	if(use_instancing)
		return transpose(mat3(instance_transform[0].xyz, instance_transform[1].xyz, instance_transform[2].xyz));
	else
		return world_obj_normal_matrix;
}

void standard_transform()
{
	out vec4 world_vertex = get_vertex_transform()*get_vertex_position();
	vec4 eye_vertex = eye_world_matrix*world_vertex;
	gl_Position = clip_eye_matrix*eye_vertex;
	mat3 normal_transform = get_normal_transform();
	vec3 obj_normal = get_vertex_normal();
	out vec3 world_normal = normalize(normal_transform*obj_normal);
	if(use_normal_map)
	{
		vec3 world_tangent = normalize(normal_transform*tangent);
		vec3 world_binormal = normalize(normal_transform*cross(obj_normal, tangent));
		out mat3 world_tbn_matrix = mat3(world_tangent, world_binormal, world_normal);
	}
	out vec3 world_look_dir = normalize(world_vertex.xyz-world_eye_matrix[3].xyz);
	out float fog_coord = eye_vertex.z;
}

virtual void custom_transform()
{
}

void main()
{
	standard_transform();
	custom_transform();
	passthrough;
}

#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;

virtual vec3 get_fragment_normal()
{
	vec3 n;
	if(use_normal_map)
		n = world_tbn_matrix*(texture(normal_map, texcoord.xy).xyz*2.0-1.0);
	else
		n = world_normal;
	n = normalize(n);
	return (gl_FrontFacing ? n : -n);
}

float apply_alpha_cutoff(float alpha, AlphaCutoffParams params)
{
	if(!use_alpha_cutoff)
		return alpha;
	if(alpha<params.cutoff)
		discard;
	return smoothstep(params.cutoff, min(params.cutoff+params.feather*fwidth(alpha), 1.0), alpha);
}

vec3 apply_fog(vec3 color)
{
	return mix(fog_color.rgb, color, exp(fog_coord*fog_density));
}
