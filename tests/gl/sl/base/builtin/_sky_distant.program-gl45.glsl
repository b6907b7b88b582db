#pragma QOR source(1, "_sky_distant.glsl")
#pragma QOR source(2, "flat_effect.glsl")
#pragma QOR source(3, "_sky.glsl")
#pragma QOR stage(vertex)
#version 410

#line 3 2
layout(location=0) in vec4 vertex;
#line 8 2
layout(location=0) out vec2 texcoord;
#line 5 2
void main()
{
  gl_Position = vertex;
  texcoord = vertex.xy*0.5+0.5;
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 420

#line 3 3
struct AtmosphericEvents
{
  vec3 rayleigh_scatter;
  vec3 mie_scatter;
  vec3 mie_absorb;
  vec3 ozone_absorb;
};
#line 12 3

#line 12 3
layout(std140, binding=33) uniform Atmosphere
{
#line 13 3
  AtmosphericEvents events;
  float rayleigh_density_decay;
  float mie_density_decay;
  float ozone_band_center;
  float ozone_band_extent;
  float planet_radius;
  float atmosphere_thickness;
  vec3 ground_albedo;
  int n_steps;
};
#line 25 3

#line 25 3
layout(std140, binding=15) uniform View
{
#line 26 3
  float view_height;
  vec4 light_color;
  vec3 light_dir;
};

struct OpticalPathInfo
{
  vec3 optical_depth;
  vec3 luminance;
};
#line 39 3
layout(binding=81) uniform sampler2D transmittance_lookup;
#line 71 3
float ray_sphere_intersect(vec3 start, vec3 dir, float radius)
{
  float b = dot(start, dir);

  float disc = b*b-(dot(start, start)-radius*radius);
  if(disc<0.0)
    return -1.0;
  float root = sqrt(disc);
  return radius<0.0?-b+root:-b-root;
}
#line 83 3
OpticalPathInfo raymarch_path(float start_height, vec3 look_dir)
{

  vec3 start = vec3(0.0, 0.0, start_height+planet_radius);
  float ground_dist = ray_sphere_intersect(start, look_dir, planet_radius);

  bool hits_ground = ground_dist>0.0;

  float step_length = (hits_ground?ground_dist:max(ray_sphere_intersect(start, look_dir, -(planet_radius+atmosphere_thickness)), 0.0))/float(n_steps);

  float cos_view_light = dot(look_dir, light_dir);
#line 58 3
  float _return = (3.0*(1.0+cos_view_light*cos_view_light))/50.265484;
#line 66 3
  float _return_1 = (1.0799999*(1.0+cos_view_light*cos_view_light))/(25.132742*(2.64*pow(1.6400001-1.6*cos_view_light, 1.5)));
#line 97 3
  OpticalPathInfo info = OpticalPathInfo(vec3(0.0), vec3(0.0));
  vec3 pos = start;
  for(int i = 0; i<=n_steps; ++i)
  {
    float height = length(pos)-planet_radius;
    float light_z = dot(normalize(pos), light_dir);
#line 48 3
    float _return_2 = exp(height/mie_density_decay);
#line 104 3
    vec3 rayleigh = events.rayleigh_scatter*exp(height/rayleigh_density_decay);
    vec3 mie = events.mie_scatter*_return_2;
#line 108 3
    if(ray_sphere_intersect(pos, light_dir, planet_radius)<0.0)
    {
      vec3 scattered = (rayleigh*_return+mie*_return_1)*step_length;

      if(i==n_steps&&hits_ground&&light_z>0.0)
        scattered += (ground_albedo*light_z)/3.1415926535;
#line 116 3
      info.luminance += scattered*exp(-info.optical_depth)*texture(transmittance_lookup, vec2(sqrt(max(height, 0.0)/atmosphere_thickness), light_z)).rgb;
    }

    info.optical_depth += (rayleigh+mie+events.mie_absorb*_return_2+events.ozone_absorb*max(1.0-abs(height-ozone_band_center)/ozone_band_extent, 0.0))*step_length;
    pos += look_dir*step_length;
  }

  return info;
}
#line 7 1
layout(location=0) out vec3 frag_color;
layout(location=0) in vec2 texcoord;
#line 9 1
void main()
{
  float azimuth = texcoord.x*2.0*3.1415926535;
  float z = texcoord.y*2.0-1.0;
  float r = sqrt(1.0-z*z);
  frag_color = raymarch_path(view_height, vec3(cos(azimuth)*r, sin(azimuth)*r, z)).luminance;
}
