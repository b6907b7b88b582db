#pragma QOR source(1, "splat.glsl")
#pragma QOR source(2, "common.glsl")
#pragma QOR source(3, "qor_interface.glsl")
#pragma QOR source(4, "shadow.glsl")
#pragma QOR source(5, "lighting.glsl")
#pragma QOR source(6, "cooktorrance.glsl")
#pragma QOR source(7, "environment.glsl")
#pragma QOR stage(vertex)
#version 300 es

precision highp float;
#line 4 3
uniform mat4 world_obj_matrix;
uniform mat3 world_obj_normal_matrix;
#line 9 3

#line 9 3
layout(std140) uniform CameraTransform
{
#line 10 3
  mat4 eye_world_matrix;
  mat4 world_eye_matrix;
  mat4 clip_eye_matrix;
  mat4 eye_clip_matrix;
};
#line 18 3
layout(location=0) in vec4 vertex;

layout(location=2) in vec3 normal;
precision highp int;
#line 22 3
layout(location=4) in uvec4 group;
layout(location=5) in vec4 weight;
layout(location=6) in vec4 texcoord;
#line 45 2
out vec4 world_vertex;
#line 50 2
out vec3 world_normal;
#line 57 2
out vec3 world_look_dir;
flat out uvec4 _vs_out_group;
out vec4 _vs_out_texcoord;
out vec4 _vs_out_weight;
#line 65 2
void main()
{
#line 45 2
  world_vertex = world_obj_matrix*vertex;

  gl_Position = clip_eye_matrix*(eye_world_matrix*world_vertex);
#line 50 2
  world_normal = normalize(world_obj_normal_matrix*normal);
#line 57 2
  world_look_dir = normalize(world_vertex.xyz-world_eye_matrix[3].xyz);
#line 69 2
  _vs_out_group = group;
#line 69 2
  _vs_out_texcoord = texcoord;
#line 69 2
  _vs_out_weight = weight;
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 300 es

precision mediump float;
precision mediump int;
#line 2 5
struct LightSourceParameters
{
  vec4 position;
  vec3 color;
  int type;
  vec3 attenuation;
};
#line 13 5

#line 13 5
layout(std140) uniform Lighting
{
#line 14 5
  LightSourceParameters light_sources[6];
  vec4 ambient_color;
  vec4 fog_color;
  float fog_density;
};
precision lowp sampler2D;
#line 7 6
uniform sampler2D fresnel_lookup;
#line 11 1

#line 11 1
layout(std140) uniform SplatMaterial
{
#line 12 1
  vec4 splat_base_color[128];
  vec4 splat_tint[128];
  vec4 splat_emission[128];
  float splat_metalness[128];
  float splat_roughness[128];
  int splat_base_color_layer[128];
  int splat_normal_layer[128];
  int splat_metalness_layer[128];
  int splat_roughness_layer[128];
  int splat_occlusion_layer[128];
  int splat_emission_layer[128];
};
precision lowp sampler2DArray;
#line 25 1
uniform sampler2DArray base_color_array;
uniform sampler2DArray normal_array;
uniform sampler2DArray metalness_array;
uniform sampler2DArray roughness_array;

uniform sampler2DArray emission_array;
#line 73 2
layout(location=0) out vec4 frag_color;
in vec4 _vs_out_texcoord;
in vec3 world_normal;
#line 25 6
float geometry_schlick_ggx(vec3 normal, vec3 dir, float k)
{
  float n_dot_d = max(dot(normal, dir), 0.0);
  return n_dot_d/(n_dot_d*(1.0-k)+k);
}
in vec4 world_vertex;
#line 75 6
vec3 cooktorrance_lighting(vec3 normal, vec3 look, vec3 base_color, float metalness, float roughness, float occlusion)
{
  vec3 color = vec3(0.0);
  for(int i = 0; i<6; ++i)
    if(light_sources[i].type!=0)
    {
#line 30 5
      vec4 light_pos = light_sources[i].position;
      vec3 rel_pos = light_pos.xyz-world_vertex.xyz*light_pos.w;
      float d = length(rel_pos);
#line 44 6
      vec3 light = rel_pos/d;

      vec3 halfway = normalize(light-look);
      vec3 _return_1 = mix(mix(vec3(0.04), base_color, vec3(metalness)), vec3(1.0), vec3(pow(1.0-max(dot(halfway, -look), 0.0), 5.0)));
#line 49 6
      float n_dot_light = max(dot(normal, light), 0.0);
#line 18 6
      float alpha = roughness*roughness;
      float alpha2 = alpha*alpha;
      float n_dot_h = max(dot(normal, halfway), 0.0);
      float denom_1 = n_dot_h*n_dot_h*(alpha2-1.0)+1.0;
#line 33 6
      float r = roughness+1.0;
      float k = (r*r)/8.0;
#line 84 6
      color += ((1.0-_return_1)*(1.0-metalness)*(base_color/3.1415926535)+_return_1*(((alpha2/(3.1415926535*denom_1*denom_1))*(geometry_schlick_ggx(normal, -look, k)*geometry_schlick_ggx(normal, light, k)))/max(4.0*max(dot(normal, -look), 0.0)*n_dot_light, 0.001)))*n_dot_light*(light_sources[i].color*(1.0/dot(vec3(1.0, d, d*d), light_sources[i].attenuation)))*1.0;
    }
#line 61 6
  vec2 scale_bias = texture(fresnel_lookup, vec2(roughness, max(dot(normal, -look), 0.0))).xy;
  vec3 k_spec = mix(vec3(0.04), base_color, vec3(metalness))*scale_bias.x+scale_bias.y;
#line 86 6
  color += ((1.0-k_spec)*(1.0-metalness)*base_color+k_spec)*ambient_color.rgb*occlusion;
  return color;
}
in vec4 _vs_out_weight;
flat in uvec4 _vs_out_group;
in vec3 world_look_dir;
#line 39 1
void main()
{
  vec4 base_color = vec4(0.0);
  vec3 splat_normal = vec3(0.0);
  float metalness = 0.0;
  float roughness = 0.0;

  vec3 emission = vec3(0.0);
#line 49 1
  for(int i = 0; i<3; ++i)
  {
    float w = _vs_out_weight[i];
    if(w<=0.0)
      continue;

    uint s = _vs_out_group[i];
    vec2 tc = _vs_out_texcoord.xy;
    vec4 color = splat_base_color[s];
    if(false&&splat_base_color_layer[s]>=0)
      color = texture(base_color_array, vec3(tc, float(splat_base_color_layer[s])));
    base_color += color*splat_tint[s]*w;

    vec3 n = vec3(0.0, 0.0, 1.0);
    if(false&&splat_normal_layer[s]>=0)
      n = texture(normal_array, vec3(tc, float(splat_normal_layer[s]))).xyz*2.0-1.0;
    splat_normal += n*w;

    float m = splat_metalness[s];
    if(false&&splat_metalness_layer[s]>=0)
      m = texture(metalness_array, vec3(tc, float(splat_metalness_layer[s]))).r;
    metalness += m*w;

    float r = splat_roughness[s];
    if(false&&splat_roughness_layer[s]>=0)
      r = texture(roughness_array, vec3(tc, float(splat_roughness_layer[s]))).r;
    roughness += r*w;
#line 85 1
    vec3 e = splat_emission[s].rgb;
    if(false&&splat_emission_layer[s]>=0)
      e = texture(emission_array, vec3(tc, float(splat_emission_layer[s]))).rgb;
    emission += e*w;
  }
#line 99 1
  frag_color = vec4(cooktorrance_lighting(normalize(world_normal), normalize(world_look_dir), base_color.rgb, metalness, roughness, 1.0), base_color.a);
}
// texture binding base_color_array = 24
// texture binding emission_array = 31
// texture binding fresnel_lookup = 13
// texture binding metalness_array = 16
// texture binding normal_array = 15
// texture binding roughness_array = 30
// uniform block binding CameraTransform = 21
// uniform block binding Lighting = 17
// uniform block binding SplatMaterial = 18
