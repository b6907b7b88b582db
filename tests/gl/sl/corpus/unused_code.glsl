// Functions, types and globals that nothing uses.
struct Unused { float v; };
uniform float used;
float unused_global;
float never_called(Unused u) { return u.v; }
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
float also_unused() { return never_called(Unused(1.0)); }
void main() { float dead = used*2.0; frag_color = vec4(used); }
