#pragma QOR source(1, "vignette.glsl")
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
layout(std140, binding=63) uniform Vignette
{
#line 7 1
  vec2 coord_scale;
  vec4 optical;
  vec2 optical_range;
  float natural;
};

layout(binding=90) uniform sampler2D source;
#line 16 1
layout(location=0) out vec4 frag_color;
layout(location=0) in vec2 texcoord;
#line 18 1
void main()
{
  vec2 r = (texcoord*2.0-1.0)*coord_scale;
  float r_sq = dot(r, r);
  float optical_factor = 1.0;
  if(r_sq>=optical_range.y)
    optical_factor = 0.0;
  else if(r_sq>=optical_range.x)
  {

    float h = sqrt(r_sq)-optical.x;
    optical_factor = (optical.z*acos(h/optical.y)-sqrt(optical.z-h*h)*h)/optical.w;
  }
  float c = 1.0/(1.0+r_sq*natural);
  vec4 incoming = texture(source, texcoord);
  frag_color = vec4(incoming.rgb*(optical_factor*c*c), incoming.a);
}
