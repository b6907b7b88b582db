// A geometry stage between vertex and fragment, forwarding an implicit interface.
#pragma QOR stage(vertex)
layout(location=0) in vec4 vertex;
void main() { gl_Position = vertex; out vec3 tint = vertex.xyz; }
#pragma QOR stage(geometry)
layout(triangles) in;
layout(triangle_strip, max_vertices=3) out;
void main()
{
	for(int i=0; i<3; ++i)
	{
		gl_Position = gl_in[i].gl_Position;
		passthrough[i];
		EmitVertex();
	}
}
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
vec3 t2() { return tint*tint; }
void main() { frag_color = vec4(tint+t2(), 1.0); }
