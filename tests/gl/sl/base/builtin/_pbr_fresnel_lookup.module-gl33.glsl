#pragma QOR source(1, "_pbr_fresnel_lookup.glsl")
#pragma QOR source(2, "_pbr_prefilter.glsl")
#pragma QOR stage(vertex)

#line 6 1
layout(location=0) in vec4 vertex;
#line 11 1
layout(location=0) out vec2 texcoord;
#line 8 1
void main()
{
  gl_Position = vertex;
  texcoord = vertex.xy*0.5+0.5;
}
#pragma QOR stage(fragment)

#line 3 2

#line 3 2
layout(push_constant, std140) uniform PrecalcParams
{
#line 4 2
  int n_samples;
  float roughness;
};
#line 15 1
layout(location=0) out vec2 frag_out;
layout(location=0) in vec2 texcoord;
#line 17 1
void main()
{
  float rough = texcoord.x;
  float n_dot_v = texcoord.y;
  vec3 look = vec3(sqrt(1.0-n_dot_v*n_dot_v), 0.0, -n_dot_v);
  float k = (rough*rough)/2.0;
  vec2 sum = vec2(0.0);
  for(int i = 0; i<n_samples; ++i)
  {
#line 24 2
    vec2 uv = vec2(float(i)/float(n_samples), float(bitfieldReverse(uint(i)))*2.3283064e-10);
#line 27 2
    float z = sqrt((1.0-uv.y)/(1.0+(rough*rough*rough*rough-1.0)*uv.y));
#line 18 2
    float azimuth = uv.x*2.0*3.1415926535;
    float r = sqrt(1.0-z*z);
#line 28 2
    vec3 _return_2 = vec3(cos(azimuth)*r, sin(azimuth)*r, z);
#line 27 1
    vec3 light = reflect(look, _return_2);
    if(light.z>0.0)
    {
      float h_dot_look = dot(_return_2, look);

      float ng = ((n_dot_v/(n_dot_v*(1.0-k)+k))*(light.z/(light.z*(1.0-k)+k))*h_dot_look)/(_return_2.z*look.z);
      float a = pow(1.0+h_dot_look, 5.0);
      sum += vec2(ng*(1.0-a), ng*a);
    }
  }
  frag_out = sum/float(n_samples);
}
