#pragma QOR source(1, "_bloom_blur.glsl")
#pragma QOR source(2, "flat_effect.glsl")
#pragma QOR source(3, "_bloom.glsl")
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

#line 2 3
uniform sampler2D source;
#line 6 3

#line 6 3
layout(std140) uniform BloomParams
{
#line 7 3
  float factors[19];
  int size;
  float strength;
};
#line 13 3

#line 13 3
layout(std140) uniform BloomPerPassParams
{
#line 14 3
  vec2 delta;
};
#line 6 1
layout(location=0) out vec4 frag_color;
in vec2 texcoord;
#line 8 1
void main()
{
  frag_color = vec4(0.0);
  for(int i = 0; i<=size*2; ++i)
    frag_color += texture(source, texcoord+delta*float(i-size))*factors[i];
}
// texture binding source = 42
// uniform block binding BloomParams = 35
// uniform block binding BloomPerPassParams = 20
