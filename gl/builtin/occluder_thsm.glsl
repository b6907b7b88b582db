// The occluder program clipped by two planes through the eye, for the
// tetrahedral shadow map.
import qor_interface;
import occluder;

#pragma QOR stage(vertex)
out gl_PerVertex
{
	vec4 gl_Position;
	float gl_ClipDistance[2];
};

void clipping(vec3 eye_vertex) override
{
	gl_ClipDistance[0] = dot(eye_vertex, vec3(0.5, -0.288675, -0.816497));
	gl_ClipDistance[1] = dot(eye_vertex, vec3(-0.5, -0.288675, -0.816497));
}
