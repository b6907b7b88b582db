// Lighting helpers reading the vertex stage's implicit outputs.
import qor_interface;
uniform vec3 light_dir;
#pragma QOR stage(vertex)
void main()
{
	vec4 w = world_obj_matrix*vertex;
	gl_Position = clip_eye_matrix*(eye_world_matrix*w);
	out vec3 world_n = world_obj_normal_matrix*normal;
	out vec3 look = normalize(w.xyz-world_eye_matrix[3].xyz);
}
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
float diffuse() { return max(dot(normalize(world_n), -light_dir), 0.0); }
float specular() { vec3 r = reflect(light_dir, normalize(world_n)); return pow(max(dot(r, -look), 0.0), 16.0); }
void main() { frag_color = vec4(vec3(diffuse()+specular()), 1.0); }
