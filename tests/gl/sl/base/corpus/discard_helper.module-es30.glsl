#pragma QOR source(1, "discard_helper.glsl")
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

#line 3 1
layout(binding=11) uniform sampler2D mask;

layout(location=0) out vec4 frag_color;
layout(location=0) in vec2 texcoord;
#line 6 1
void clip()
{
#line 6 1
  if(texture(mask, texcoord).r<0.5)
#line 6 1
    discard;
}
#line 7 1
void main()
{
#line 7 1
  clip();
#line 7 1
  frag_color = vec4(texcoord, 0.0, 1.0);
}
