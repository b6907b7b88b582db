// Helpers calling helpers, inlined in several rounds.
uniform vec4 c;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
float a(float x) { return x+1.0; }
float b(float x) { return a(x)*a(x+1.0); }
float d(float x) { return b(x)-a(x); }
void main() { frag_color = vec4(d(c.x), b(c.y), a(c.z), 1.0); }
