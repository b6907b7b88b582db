#pragma QOR source(1, "filmgrain.glsl")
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
layout(std140, binding=4) uniform GrainParams
{
#line 6 1
  float coarseness;
  float strength;
};
#line 11 1

#line 11 1
layout(push_constant, std140) uniform GrainAnim
{
#line 12 1
  int grain_layer;
};

layout(binding=26) uniform sampler2D source;
layout(binding=5) uniform sampler2DArray grain;
#line 19 1
layout(location=0) out vec4 frag_color;
layout(location=0) in vec2 texcoord;
#line 21 1
void main()
{
#line 25 1
  vec4 incoming = texture(source, texcoord);
  frag_color = vec4(incoming.rgb*((1.0-strength)+strength*texture(grain, vec3(gl_FragCoord.xy/vec2(textureSize(grain, 0).xy)/coarseness, float(grain_layer))).r), incoming.a);
}
