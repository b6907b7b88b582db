// A named interface block between stages.
#pragma QOR stage(vertex)
layout(location=0) in vec4 vertex;
out VertexOut { vec2 uv; vec3 pos; } vs_out;
void main() { gl_Position = vertex; vs_out.uv = vertex.xy; vs_out.pos = vertex.xyz; }
#pragma QOR stage(fragment)
in VertexOut { vec2 uv; vec3 pos; } vs_out;
layout(location=0) out vec4 frag_color;
float dist() { return length(vs_out.pos); }
void main() { frag_color = vec4(vs_out.uv, dist(), 1.0); }
