#pragma QOR source(1, "texcoord_two_readers.glsl")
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

#line 2 1
layout(binding=42) uniform sampler2D source;

layout(location=0) out vec4 frag_color;
layout(location=0) in vec2 texcoord;
#line 6 1
void main()
{
#line 6 1
  frag_color = vec4(texture(source, texcoord+vec2(0.1)).rgb+texture(source, texcoord).rgb, 1.0);
}
