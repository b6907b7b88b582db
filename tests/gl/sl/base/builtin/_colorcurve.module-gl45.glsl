#pragma QOR source(1, "_colorcurve.glsl")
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

#line 6 1

#line 6 1
layout(std140, binding=37) uniform ToneMapping
{
#line 7 1
  float exposure;
  vec3 brightness_response;
};

layout(binding=90) uniform sampler2D source;
layout(binding=1) uniform sampler1D curve;
#line 15 1
layout(location=0) out vec4 frag_color;
layout(location=0) in vec2 texcoord;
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
