#pragma QOR source(1, "fade.glsl")
#pragma QOR source(2, "flat_effect.glsl")
#pragma QOR stage(vertex)

#line 3 2
layout(location=0) in vec4 vertex;
#line 8 2
layout(location=0) out vec2 texcoord;
#line 5 2
void main()
{
  gl_Position = vertex;
  texcoord = vertex.xy*0.5+0.5;
}
#pragma QOR stage(fragment)

#line 5 1

#line 5 1
layout(std140, binding=26) uniform Fade
{
#line 6 1
  vec4 color;
};

layout(binding=42) uniform sampler2D source;
#line 12 1
layout(location=0) out vec4 frag_color;
layout(location=0) in vec2 texcoord;
#line 14 1
void main()
{
  frag_color = mix(texture(source, texcoord), color, vec4(color.a));
}
