#pragma QOR source(1, "blur_two_helpers.glsl")
#pragma QOR source(2, "flat_effect.glsl")
#pragma QOR stage(vertex)
#version 300 es

precision highp float;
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
#version 300 es

precision lowp sampler2D;
#line 3 1
uniform sampler2D source;
precision mediump float;
#line 4 1

#line 4 1
layout(std140) uniform BlurParams
{
#line 4 1
  vec2 texel;
};
layout(location=0) out vec4 frag_color;
in vec2 texcoord;
precision mediump int;
#line 9 1
void main()
{
  vec3 sum = vec3(0.0);
  for(int i = -2; i<=2; ++i)
    sum += texture(source, texcoord+vec2(float(i)*texel.x, 0.0)).rgb+texture(source, texcoord+vec2(0.0, float(i)*texel.y)).rgb;
  frag_color = vec4(sum/10.0, 1.0);
}
// texture binding source = 26
// uniform block binding BlurParams = 22
