// Overloads chosen by argument types, with implicit conversions.
uniform int i;
uniform float f;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
float g(float x) { return x*2.0; }
float g(vec2 x) { return x.x+x.y; }
int g(int x) { return x+1; }
void main() { frag_color = vec4(g(f), g(vec2(f, 1.0)), float(g(i)), g(float(i))); }
