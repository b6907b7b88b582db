// A specialisation constant used in arithmetic and as a loop bound.
layout(constant_id=auto) const int count = 4;
layout(constant_id=auto) const int scale = 2;
uniform float values[8];
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
float total() { float t = 0.0; for(int i=0; i<count; ++i) t += values[i]; return t*float(scale); }
void main() { frag_color = vec4(total()); }
