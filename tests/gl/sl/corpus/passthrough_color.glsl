// Vertex attributes forwarded by passthrough and read by two functions.
import qor_interface;
#pragma QOR stage(vertex)
void main()
{
	gl_Position = clip_eye_matrix*(eye_world_matrix*(world_obj_matrix*vertex));
	passthrough;
}
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
vec3 shade() { return color.rgb*texcoord.x; }
void main() { frag_color = vec4(shade(), color.a*texcoord.y); }
