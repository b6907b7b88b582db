// Screen-space ambient occlusion: the parameters and the helpers of both passes.
const int max_samples = 128;

layout(set=0) uniform CameraTransform
{
	mat4 eye_world_matrix;
	mat4 world_eye_matrix;
	mat4 clip_eye_matrix;
	mat4 eye_clip_matrix;
};

layout(set=2) uniform sampler2D source;
layout(set=2) uniform sampler2D depth;
layout(set=2) uniform sampler2D occlusion;
layout(set=2) uniform sampler2D rotate;

layout(set=2) uniform AmbientOcclusionParams
{
	float darkness;
	vec3 sample_points[max_samples];
	int n_samples;
	float occlusion_radius;
	float edge_depth_threshold;
};

#pragma QOR stage(fragment)
// Eye space to normalised device coordinates; points behind the eye get the
// nearest possible depth, so that they never limit a comparison.
vec3 project(vec3 position)
{
	if(position.z>=0.0)
		return vec3(0.0, 0.0, -1.0);
	vec4 clip = clip_eye_matrix*vec4(position, 1.0);
	return clip.xyz/clip.w;
}

vec3 unproject(vec3 position)
{
	vec4 eye = eye_clip_matrix*vec4(position, 1.0);
	return eye.xyz/eye.w;
}

// Stored depths are projected depths already, so only x and y need mapping.
vec3 get_fragment_position(vec2 tc)
{
	return unproject(vec3(tc*2.0-1.0, texture(depth, tc).r));
}

// The side with the smaller depth step, so that edges do not bend the normal.
vec3 get_slope(vec3 a, vec3 x, vec3 b)
{
	float left = abs(x.z-a.z);
	float right = abs(b.z-x.z);
	if(left>right*2.0)
		return b-x;
	else if(right>left*2.0)
		return x-a;
	else
		return b-a;
}
