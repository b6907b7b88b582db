// The transforms and vertex attributes that the engine's programs share.
layout(push_constant) uniform ObjectTransform
{
	mat4 world_obj_matrix;
	mat3 world_obj_normal_matrix;
};

layout(set=0) uniform CameraTransform
{
	mat4 eye_world_matrix;
	mat4 world_eye_matrix;
	mat4 clip_eye_matrix;
	mat4 eye_clip_matrix;
};

#pragma QOR stage(vertex)
// The vertex setup binds the attribute semantics to these locations.
layout(location=0) in vec4 vertex;
layout(location=1) in vec4 color;
layout(location=2) in vec3 normal;
layout(location=3) in vec3 tangent;
layout(location=4) in uvec4 group;
layout(location=5) in vec4 weight;
layout(location=6) in vec4 texcoord;
layout(location=7) in vec4 texcoord1;
layout(location=8) in vec4 texcoord2;
layout(location=9) in vec4 texcoord3;
// Rows of the instance's 3x4 matrix, from generic attribute 3 on.
layout(location=13) in vec4 instance_transform[3];
