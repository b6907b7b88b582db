// Draws the distant sky behind everything else.
import qor_interface;
import _sky;

layout(set=2) uniform sampler2D distant;

#pragma QOR stage(vertex)
void main()
{
	gl_Position = vec4(vertex.xy, 1.0, 1.0);
	vec4 eye_pos = eye_clip_matrix*gl_Position;
	out vec4 view_dir = world_eye_matrix*vec4(eye_pos.xyz/eye_pos.w, 0.0);
}

#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
	vec3 dir = normalize(view_dir.xyz);
	vec2 tc = vec2(atan(dir.y, dir.x)/(2.0*PI), dir.z*0.5+0.5);
	frag_color = texture(distant, tc)*light_color;
}
