// A struct with an array member, returned from a helper.
struct Palette { vec3 colors[3]; };
uniform float t;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
Palette palette() { Palette p; p.colors[0] = vec3(1.0, 0.0, 0.0); p.colors[1] = vec3(0.0, 1.0, 0.0); p.colors[2] = vec3(0.0, 0.0, 1.0); return p; }
void main() { Palette p = palette(); int i = int(t)%3; frag_color = vec4(p.colors[i], 1.0); }
