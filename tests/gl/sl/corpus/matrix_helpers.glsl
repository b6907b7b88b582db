// Matrices built and multiplied in helpers.
uniform float angle;
#pragma QOR stage(vertex)
layout(location=0) in vec4 vertex;
mat2 rotation(float a) { float c = cos(a); float s = sin(a); return mat2(c, s, -s, c); }
vec2 rotate(vec2 p) { return rotation(angle)*p; }
void main() { gl_Position = vec4(rotate(vertex.xy), vertex.zw); }
