#pragma QOR source(1, "fragment_in_loop_helper.glsl")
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
layout(binding=90) uniform sampler2D source;

layout(location=0) out vec4 frag_color;
layout(location=0) in vec2 texcoord;
#line 6 1
vec4 radial(int n)
{
  vec4 s = vec4(0.0);
  for(int i = 0; i<n; ++i)
    s += texture(source, mix(texcoord, vec2(0.5), vec2(float(i)*0.02)));
  return s/float(n);
}
void main()
{
#line 13 1
  frag_color = mix(radial(8), texture(source, texcoord), vec4(0.5));
}
