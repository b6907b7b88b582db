// Specialisation constants in conditions inside helpers.
layout(constant_id=auto) const bool use_tint = false;
layout(constant_id=auto) const int taps = 3;
uniform vec4 tint;
uniform sampler2D tex;
#pragma QOR stage(vertex)
layout(location=0) in vec4 vertex;
void main() { gl_Position = vertex; out vec2 uv = vertex.xy; }
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
vec4 tinted(vec4 c) { if(use_tint) return c*tint; else return c; }
vec4 sum() { vec4 s = vec4(0.0); for(int i=0; i<taps; ++i) s += texture(tex, uv+vec2(float(i)*0.01)); return s/float(taps); }
void main() { frag_color = tinted(sum()); }
