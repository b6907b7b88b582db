// Shared declarations before the first stage pragma, used by both stages.
uniform mat4 mvp;
float scale(float x) { return x*0.5+0.5; }
#pragma QOR stage(vertex)
layout(location=0) in vec4 vertex;
void main() { gl_Position = mvp*vertex; out float depth = scale(vertex.z); }
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
void main() { frag_color = vec4(scale(depth)); }
