uniform float u;
uniform int n;
float x;
#pragma QOR stage(fragment)
layout(location=0) out vec4 c;
void main() { if(true) { float x = u; for(int i=0; i<n; ++i) x *= u; c = vec4(x); } }
