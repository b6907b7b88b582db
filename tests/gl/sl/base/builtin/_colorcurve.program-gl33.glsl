#pragma QOR source(1, "_colorcurve.glsl")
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

#line 6 1

#line 6 1
layout(std140) uniform ToneMapping
{
#line 7 1
  float exposure;
  vec3 brightness_response;
};

uniform sampler2D source;
uniform sampler1D curve;
#line 15 1
layout(location=0) out vec4 frag_color;
in vec2 texcoord;
#line 17 1
void main()
{
  vec4 incoming = texture(source, texcoord);
  vec3 color = incoming.rgb;
  float maxc = max(max(color.r, color.g), color.b);
  if(maxc>0.0)
  {
    vec3 saturation = color/maxc;
    float brightness = pow(maxc*exposure+brightness_response.y, brightness_response.x)-brightness_response.z;
    float clamped = min(brightness, 1.0);
#line 29 1
    float whiteness = 0.0;
    if(brightness>clamped)
      whiteness = min((brightness-clamped)/max(1.0-min(min(saturation.r, saturation.g), saturation.b), 0.0001), 1.0);
    color = mix(saturation, vec3(1.0), vec3(whiteness))*clamped;
  }

  vec3 coord = color*0.99609375+0.001953125;
  frag_color = vec4(texture(curve, coord.r).r, texture(curve, coord.g).r, texture(curve, coord.b).r, incoming.a);
}
// texture binding curve = 2
// texture binding source = 42
// uniform block binding ToneMapping = 1
