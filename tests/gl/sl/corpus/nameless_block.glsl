// A nameless uniform block read by two helpers.
uniform Params { vec4 color; float gain; };
#pragma QOR stage(vertex)
layout(location=0) in vec4 vertex;
void main() { gl_Position = vertex*gain; }
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
vec4 base() { return color; }
float boost() { return gain*2.0; }
void main() { frag_color = base()*boost(); }
