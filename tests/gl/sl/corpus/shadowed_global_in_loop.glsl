// A global removed as unused while a branch declares a local of its name.
uniform float u;
float x;
float y;
#pragma QOR stage(fragment)
layout(location=0) out vec4 c;
float helper() { float r = u; if(true) { float y = u*2.0; r = y; } return r; }
void main() { if(true) { float x = helper(); for(int i=0; i<3; ++i) x += u; c = vec4(x); } }
