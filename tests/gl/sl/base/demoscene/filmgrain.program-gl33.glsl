#pragma QOR source(1, "filmgrain.glsl")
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

#line 5 1

#line 5 1
layout(std140) uniform GrainParams
{
#line 6 1
  float coarseness;
  float strength;
};
#line 12 1
uniform int grain_layer;
#line 15 1
uniform sampler2D source;
uniform sampler2DArray grain;
#line 19 1
layout(location=0) out vec4 frag_color;
in vec2 texcoord;
#line 21 1
void main()
{
#line 25 1
  vec4 incoming = texture(source, texcoord);
  frag_color = vec4(incoming.rgb*((1.0-strength)+strength*texture(grain, vec3(gl_FragCoord.xy/vec2(textureSize(grain, 0).xy)/coarseness, float(grain_layer))).r), incoming.a);
}
// texture binding grain = 21
// texture binding source = 42
// uniform block binding GrainParams = 4
