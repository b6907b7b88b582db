// A vertex output of one's own read by two fragment helpers.
import qor_interface;
#pragma QOR stage(vertex)
void main()
{
	gl_Position = clip_eye_matrix*(eye_world_matrix*(world_obj_matrix*vertex));
	out vec3 n = normal;
}
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
float facing() { return max(normalize(n).z, 0.0); }
vec3 tint() { return abs(n)*0.5; }
void main() { frag_color = vec4(tint()+vec3(facing()), 1.0); }
