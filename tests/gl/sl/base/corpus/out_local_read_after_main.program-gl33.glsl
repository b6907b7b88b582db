#pragma QOR source(1, "out_local_read_after_main.glsl")
#pragma QOR stage(vertex)
#version 330

#line 4 1
layout(location=0) in vec4 vertex;
#line 8 1
out vec2 texcoord;
#line 6 1
void main()
{
  texcoord = vertex.xy*0.5+0.5;
  gl_Position = vec4(vec2(texcoord.x, 1.0-texcoord.y), 0.0, 1.0);
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 330

#line 13 1
layout(location=0) out vec4 frag_color;
in vec2 texcoord;
#line 14 1
void main()
{
#line 14 1
  frag_color = vec4(texcoord, 0.0, 1.0);
}
