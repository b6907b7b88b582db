#pragma QOR source(1, "luminance_taps.glsl")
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
#line 2 1
uniform sampler2D source;
precision mediump float;
#line 4 1
layout(location=0) out vec4 frag_color;
in vec2 texcoord;
precision mediump int;
#line 7 1
void main()
{
#line 7 1
  vec3 s = vec3(0.0);
#line 7 1
  for(int i = 0; i<4; ++i)
#line 7 1
    s += texture(source, texcoord+vec2(float(i)*0.01, 0.0)).rgb;
#line 7 1
  frag_color = vec4(s*0.25*dot(texture(source, texcoord).rgb, vec3(0.3, 0.59, 0.11)), 1.0);
}
// texture binding source = 26
