#pragma QOR source(1, "edge_detect.glsl")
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

layout(location=0) out vec4 frag_color;
layout(location=0) in vec2 texcoord;
#line 6 1
float lum_at(int x, int y)
{

  return dot(texture(source, texcoord+vec2(float(x), float(y))/vec2(textureSize(source, 0))).rgb, vec3(0.3, 0.59, 0.11));
}
void main()
{
  float gx = 0.0;
  float gy = 0.0;
  for(int i = -1; i<=1; ++i)
  {
    float w = i==0?2.0:1.0;
    gx += w*(lum_at(1, i)-lum_at(-1, i));
    gy += w*(lum_at(i, 1)-lum_at(i, -1));
  }

  frag_color = vec4(vec3(sqrt(gx*gx+gy*gy)), texture(source, texcoord).a);
}
