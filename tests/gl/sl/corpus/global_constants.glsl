// Global constants folded into helpers.
const float pi = 3.14159265;
const vec3 weights = vec3(0.25, 0.5, 0.25);
const int n = 3;
uniform float t;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
float wave(float x) { return sin(x*2.0*pi); }
float blend() { float s = 0.0; for(int i=0; i<n; ++i) s += weights[i]*wave(t+float(i)); return s; }
void main() { frag_color = vec4(blend()); }
