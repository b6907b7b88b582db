// An interface array sized by its uses.
#pragma QOR stage(vertex)
layout(location=0) in vec4 vertex;
void main()
{
	gl_Position = vertex;
	out float weights[];
	weights[0] = vertex.x;
	weights[2] = vertex.y;
}
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
void main() { frag_color = vec4(weights[0], weights[1], weights[2], 1.0); }
