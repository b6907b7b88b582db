// Returns inside conditions of helpers, which keep them from being inlined.
uniform float v;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
float clamp01(float x) { if(x<0.0) return 0.0; if(x>1.0) return 1.0; return x; }
float sign_of(float x) { if(x<0.0) return -1.0; else return 1.0; }
void main() { frag_color = vec4(clamp01(v), sign_of(v), clamp01(-v), 1.0); }
