// An output declared in main and read by a function defined after it, in a
// stage without a previous one: the generated global must link that reader.
#pragma QOR stage(vertex)
layout(location=0) in vec4 vertex;
vec2 flip();
void main()
{
	out vec2 texcoord = vertex.xy*0.5+0.5;
	gl_Position = vec4(flip(), 0.0, 1.0);
}
vec2 flip() { return vec2(texcoord.x, 1.0-texcoord.y); }
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
void main() { frag_color = vec4(texcoord, 0.0, 1.0); }
