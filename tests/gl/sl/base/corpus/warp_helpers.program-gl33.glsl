#pragma QOR source(1, "warp_helpers.glsl")
#pragma QOR source(2, "flat_effect.glsl")
#pragma QOR stage(vertex)
#version 330

#line 3 2
layout(location=0) in vec4 vertex;
#line 8 2
out vec2 texcoord;
#line 5 2
void main()
{
  gl_Position = vertex;
  texcoord = vertex.xy*0.5+0.5;
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 330

#line 3 1
uniform sampler2D source;

#line 4 1
layout(std140) uniform WarpParams
{
#line 4 1
  float time;
#line 4 1
  float amount;
};
layout(location=0) out vec4 frag_color;
in vec2 texcoord;
#line 9 1
void main()
{
#line 9 1
  frag_color = texture(source, texcoord+vec2(sin(texcoord.y*20.0+time), cos(texcoord.x*20.0+time))*amount);
}
// texture binding source = 42
// uniform block binding WarpParams = 11
