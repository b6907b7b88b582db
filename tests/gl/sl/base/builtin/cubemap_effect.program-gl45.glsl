#pragma QOR source(1, "cubemap_effect.glsl")
#pragma QOR stage(vertex)
#version 330

#line 8 1
layout(location=0) in vec4 vertex;

void main()
{
  gl_Position = vertex;
}
#pragma QOR stage(geometry)
#version 150

#line 15 1
layout(triangles) in;
layout(triangle_strip, max_vertices=18) out;
#line 20 1
void main()
{
  for(int i = 0; i<6; ++i)
  {
    for(int j = 0; j<3; ++j)
    {
      gl_Layer = i;

      gl_Position = gl_in[j].gl_Position;
      gl_Position.z = gl_Position.z*2.0-gl_Position.w;
#line 30 1
      EmitVertex();
    }
    EndPrimitive();
  }
}
