#pragma QOR source(1, "interface_block_between_stages.glsl")
#pragma QOR stage(vertex)
#version 440

#line 3 1
layout(location=0) in vec4 vertex;

#line 4 1
layout(location=0) out VertexOut
{
#line 4 1
  vec2 uv;
#line 4 1
  vec3 pos;
} vs_out;
#line 5 1
void main()
{
#line 5 1
  gl_Position = vertex;
#line 5 1
  vs_out.uv = vertex.xy;
#line 5 1
  vs_out.pos = vertex.xyz;
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 440

#line 7 1

#line 7 1
layout(location=0) in VertexOut
{
#line 7 1
  vec2 uv;
#line 7 1
  vec3 pos;
} vs_out;
#line 8 1
layout(location=0) out vec4 frag_color;

void main()
{
#line 10 1
  frag_color = vec4(vs_out.uv, length(vs_out.pos), 1.0);
}
