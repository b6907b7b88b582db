// Renders all six faces of a cube map with one draw of the full-screen quad.
uniform CubeParams
{
	mat3 faces[6];
};

#pragma QOR stage(vertex)
layout(location=0) in vec4 vertex;

void main()
{
	gl_Position = vertex;
}

#pragma QOR stage(geometry)
layout(triangles) in;
layout(triangle_strip, max_vertices=18) out;

out vec3 texcoord;

void main()
{
	for(int i=0; i<6; ++i)
	{
		for(int j=0; j<3; ++j)
		{
			gl_Layer = i;
			vec4 position = gl_in[j].gl_Position;
			gl_Position = position;
			texcoord = faces[i]*vec3(position.xy, 1.0);
			EmitVertex();
		}
		EndPrimitive();
	}
}
