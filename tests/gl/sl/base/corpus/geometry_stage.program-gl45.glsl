#pragma QOR source(1, "geometry_stage.glsl")
#pragma QOR stage(vertex)
#version 410

#line 3 1
layout(location=0) in vec4 vertex;
layout(location=0) out vec3 tint;
#line 4 1
void main()
{
#line 4 1
  gl_Position = vertex;
#line 4 1
  tint = vertex.xyz;
}
#pragma QOR stage(geometry)
#version 410

#line 6 1
layout(triangles) in;
layout(triangle_strip, max_vertices=3) out;
layout(location=0) in vec3 tint[3];
layout(location=0) out vec3 _gs_out_tint;
#line 8 1
void main()
{
  for(int i = 0; i<3; ++i)
  {

    gl_Position = gl_in[i].gl_Position;
#line 13 1
    _gs_out_tint = tint[i];
    gl_Position.z = gl_Position.z*2.0-gl_Position.w;
#line 14 1
    EmitVertex();
  }
}
#pragma QOR stage(fragment)
#version 410

#line 18 1
layout(location=0) out vec4 frag_color;
layout(location=0) in vec3 _gs_out_tint;
#line 20 1
void main()
{
#line 20 1
  frag_color = vec4(_gs_out_tint+_gs_out_tint*_gs_out_tint, 1.0);
}
