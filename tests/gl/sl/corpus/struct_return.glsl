// Functions returning structs, inlined and dismantled.
struct Light { vec3 dir; vec3 color; float power; };
uniform vec3 light_dir;
#pragma QOR stage(vertex)
layout(location=0) in vec4 vertex;
layout(location=1) in vec3 normal;
void main() { gl_Position = vertex; out vec3 n = normal; }
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
Light make_light() { Light l; l.dir = normalize(light_dir); l.color = vec3(1.0, 0.9, 0.8); l.power = 2.0; return l; }
vec3 shade(Light l) { return l.color*l.power*max(dot(normalize(n), l.dir), 0.0); }
void main() { frag_color = vec4(shade(make_light()), 1.0); }
