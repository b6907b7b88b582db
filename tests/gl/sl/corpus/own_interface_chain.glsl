// Two outputs computed in a vertex helper, read in fragment helpers and main.
import qor_interface;
#pragma QOR stage(vertex)
void transform()
{
	vec4 w = world_obj_matrix*vertex;
	out vec3 world_pos = w.xyz;
	gl_Position = clip_eye_matrix*(eye_world_matrix*w);
}
void main()
{
	transform();
	out vec2 uv = texcoord.xy;
}
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
float height() { return world_pos.y*0.1; }
float stripes() { return step(0.5, fract(uv.x*8.0+height())); }
void main() { frag_color = vec4(vec3(stripes()), fract(world_pos.x+uv.y)); }
