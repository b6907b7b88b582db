// Out and inout parameters.
uniform vec4 c;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
void split(vec4 v, out vec3 rgb, out float a) { rgb = v.rgb; a = v.a; }
void scale(inout vec3 v, float f) { v *= f; }
void main() { vec3 rgb; float a; split(c, rgb, a); scale(rgb, 2.0); frag_color = vec4(rgb, a); }
