#pragma QOR source(1, "blur_two_helpers.glsl")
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
layout(binding=42) uniform sampler2D source;

#line 4 1
layout(std140, binding=10) uniform BlurParams
{
#line 4 1
  vec2 texel;
};
layout(location=0) out vec4 frag_color;
layout(location=0) in vec2 texcoord;
#line 9 1
void main()
{
  vec3 sum = vec3(0.0);
  for(int i = -2; i<=2; ++i)
    sum += texture(source, texcoord+vec2(float(i)*texel.x, 0.0)).rgb+texture(source, texcoord+vec2(0.0, float(i)*texel.y)).rgb;
  frag_color = vec4(sum/10.0, 1.0);
}
