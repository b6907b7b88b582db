#pragma QOR source(1, "splat.glsl")
#pragma QOR source(2, "common.glsl")
#pragma QOR source(3, "qor_interface.glsl")
#pragma QOR source(4, "shadow.glsl")
#pragma QOR source(5, "lighting.glsl")
#pragma QOR source(6, "cooktorrance.glsl")
#pragma QOR source(7, "environment.glsl")
#pragma QOR stage(vertex)

#line 3 3

#line 3 3
layout(push_constant, std140) uniform ObjectTransform
{
#line 4 3
  mat4 world_obj_matrix;
  mat3 world_obj_normal_matrix;
};
#line 9 3

#line 9 3
layout(std140, binding=81) uniform CameraTransform
{
#line 10 3
  mat4 eye_world_matrix;
  mat4 world_eye_matrix;
  mat4 clip_eye_matrix;
  mat4 eye_clip_matrix;
};
#line 12 2
layout(constant_id=1623962713) const bool use_instancing = false;
layout(constant_id=815633763) const bool use_normal_map = false;
#line 18 3
layout(location=0) in vec4 vertex;

layout(location=2) in vec3 normal;
layout(location=3) in vec3 tangent;
layout(location=4) in uvec4 group;
layout(location=5) in vec4 weight;
layout(location=6) in vec4 texcoord;
#line 29 3
layout(location=13) in vec4 instance_transform[3];
#line 27 2
mat4 get_vertex_transform()
{
  if(use_instancing)
    return transpose(mat4(instance_transform[0], instance_transform[1], instance_transform[2], vec4(0.0, 0.0, 0.0, 1.0)));
  else
    return world_obj_matrix;
}

mat3 get_normal_transform()
{
  if(use_instancing)
    return transpose(mat3(instance_transform[0].xyz, instance_transform[1].xyz, instance_transform[2].xyz));
  else
    return world_obj_normal_matrix;
}
#line 45 2
layout(location=0) out vec4 world_vertex;
#line 50 2
layout(location=1) out vec3 world_normal;
#line 55 2
layout(location=2) out mat3 world_tbn_matrix;

layout(location=5) out vec3 world_look_dir;
#line 43 2
void standard_transform()
{
  world_vertex = get_vertex_transform()*vertex;

  gl_Position = clip_eye_matrix*(eye_world_matrix*world_vertex);
  mat3 normal_transform = get_normal_transform();

  world_normal = normalize(normal_transform*normal);
  if(use_normal_map)
  {
#line 55 2
    world_tbn_matrix = mat3(normalize(normal_transform*tangent), normalize(normal_transform*cross(normal, tangent)), world_normal);
  }
  world_look_dir = normalize(world_vertex.xyz-world_eye_matrix[3].xyz);
}
layout(location=7) flat out uvec4 _vs_out_group;
layout(location=8) out vec4 _vs_out_texcoord;
layout(location=9) out vec4 _vs_out_weight;
#line 65 2
void main()
{
  standard_transform();

  _vs_out_group = group;
#line 69 2
  _vs_out_texcoord = texcoord;
#line 69 2
  _vs_out_weight = weight;
}
#pragma QOR stage(fragment)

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
layout(std140, binding=5) uniform Lighting
{
#line 14 5
  LightSourceParameters light_sources[6];
  vec4 ambient_color;
  vec4 fog_color;
  float fog_density;
};
#line 4 4
struct ShadowParameters
{
  int type;
  float darkness;
  int matrix_index;
  vec4 region;
  vec2 bias;
};
#line 14 4

#line 14 4
layout(std140, binding=54) uniform ShadowMap
{
#line 15 4
  ShadowParameters shadows[6];
  mat4 shd_world_matrix[24];
};

layout(binding=73) uniform sampler2DShadow shadow_map;
layout(constant_id=687784664) const bool use_shadow_map = false;
#line 13 2
layout(constant_id=815633763) const bool use_normal_map = false;
#line 3 7

#line 3 7
layout(std140, binding=11) uniform EnvMap
{
#line 4 7
  mat4 env_world_matrix;
  mat4 world_env_matrix;
  mat4 env_projection_matrix;
  mat4 env_projection_inverse;
};

layout(binding=69) uniform samplerCube environment_map;

layout(binding=26) uniform samplerCube irradiance_map;
#line 7 6
layout(binding=45) uniform sampler2D fresnel_lookup;
layout(constant_id=551395675) const bool use_image_based_lighting = false;
#line 11 1

#line 11 1
layout(std140, binding=55) uniform SplatMaterial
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

layout(binding=88) uniform sampler2DArray base_color_array;
layout(binding=15) uniform sampler2DArray normal_array;
layout(binding=16) uniform sampler2DArray metalness_array;
layout(binding=94) uniform sampler2DArray roughness_array;
layout(binding=59) uniform sampler2DArray occlusion_array;
layout(binding=63) uniform sampler2DArray emission_array;
layout(constant_id=307832565) const bool use_base_color_map = false;
layout(constant_id=97820482) const bool use_metalness_map = false;
layout(constant_id=213129876) const bool use_roughness_map = false;
layout(constant_id=236594915) const bool use_occlusion_map = false;
layout(constant_id=2119707162) const bool use_emission = false;
layout(constant_id=1140758303) const bool use_emission_map = false;
#line 23 4
float get_shadow_factor(int index, vec4 world_pos)
{
  if(!use_shadow_map)
    return 1.0;

  int type = shadows[index].type;
  int matrix_index = shadows[index].matrix_index;
  vec2 bias = shadows[index].bias;
  vec3 coord;
  if(type==1)
  {
    coord = (shd_world_matrix[matrix_index]*world_pos).xyz;
    coord.z -= bias.x;
  }
  else if(type==2)
  {

    vec4 clip = shd_world_matrix[matrix_index]*world_pos;
    for(int i = 1; i<4; ++i)
    {
      vec4 c = shd_world_matrix[matrix_index+i]*world_pos;
      if(c.w>clip.w)
        clip = c;
    }
    coord = clip.xyz/clip.w;
    coord.z = (coord.z+bias.x)/bias.y-bias.x;
  }
  else
    return 1.0;

  if(coord.x<0.0||coord.x>1.0||coord.y<0.0||coord.y>1.0)
    return 1.0;

  vec4 region = shadows[index].region;

  return mix(1.0, texture(shadow_map, vec3(coord.xy*region.zw+region.xy, min(coord.z, 1.0))), shadows[index].darkness);
}
#line 73 2
layout(location=0) out vec4 frag_color;
layout(location=2) in mat3 world_tbn_matrix;
layout(location=8) in vec4 _vs_out_texcoord;
layout(location=1) in vec3 world_normal;
#line 25 6
float geometry_schlick_ggx(vec3 normal, vec3 dir, float k)
{
  float n_dot_d = max(dot(normal, dir), 0.0);
  return n_dot_d/(n_dot_d*(1.0-k)+k);
}
#line 57 6
vec3 cooktorrance_environment(vec3 normal, vec3 look, vec3 base_color, float metalness, float roughness)
{
#line 61 6
  vec2 scale_bias = texture(fresnel_lookup, vec2(roughness, max(dot(normal, -look), 0.0))).xy;
  vec3 k_spec = mix(vec3(0.04), base_color, vec3(metalness))*scale_bias.x+scale_bias.y;
  vec3 k_diff = (1.0-k_spec)*(1.0-metalness);
  if(use_image_based_lighting)
  {
    mat4 _temp_2 = env_world_matrix;
    mat4 _temp = env_world_matrix;
#line 68 6
    return texture(irradiance_map, mat3(_temp_2[0].xyz, _temp_2[1].xyz, _temp_2[2].xyz)*normal).rgb*base_color*k_diff+textureLod(environment_map, mat3(_temp[0].xyz, _temp[1].xyz, _temp[2].xyz)*reflect(look, normal), (2.0-roughness)*roughness*float(textureQueryLevels(environment_map)-1)).rgb*k_spec;
  }
  else
    return (k_diff*base_color+k_spec)*ambient_color.rgb;
}
layout(location=0) in vec4 world_vertex;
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
      color += ((1.0-_return_1)*(1.0-metalness)*(base_color/3.1415926535)+_return_1*(((alpha2/(3.1415926535*denom_1*denom_1))*(geometry_schlick_ggx(normal, -look, k)*geometry_schlick_ggx(normal, light, k)))/max(4.0*max(dot(normal, -look), 0.0)*n_dot_light, 0.001)))*n_dot_light*(light_sources[i].color*(1.0/dot(vec3(1.0, d, d*d), light_sources[i].attenuation)))*get_shadow_factor(i, world_vertex);
    }
  color += cooktorrance_environment(normal, look, base_color, metalness, roughness)*occlusion;
  return color;
}
layout(location=9) in vec4 _vs_out_weight;
layout(location=7) flat in uvec4 _vs_out_group;
layout(location=5) in vec3 world_look_dir;
#line 39 1
void main()
{
  vec4 base_color = vec4(0.0);
  vec3 splat_normal = vec3(0.0);
  float metalness = 0.0;
  float roughness = 0.0;
  float occlusion = use_occlusion_map?0.0:1.0;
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
    if(use_base_color_map&&splat_base_color_layer[s]>=0)
      color = texture(base_color_array, vec3(tc, float(splat_base_color_layer[s])));
    base_color += color*splat_tint[s]*w;

    vec3 n = vec3(0.0, 0.0, 1.0);
    if(use_normal_map&&splat_normal_layer[s]>=0)
      n = texture(normal_array, vec3(tc, float(splat_normal_layer[s]))).xyz*2.0-1.0;
    splat_normal += n*w;

    float m = splat_metalness[s];
    if(use_metalness_map&&splat_metalness_layer[s]>=0)
      m = texture(metalness_array, vec3(tc, float(splat_metalness_layer[s]))).r;
    metalness += m*w;

    float r = splat_roughness[s];
    if(use_roughness_map&&splat_roughness_layer[s]>=0)
      r = texture(roughness_array, vec3(tc, float(splat_roughness_layer[s]))).r;
    roughness += r*w;

    if(use_occlusion_map)
    {
      float o = 1.0;
      if(splat_occlusion_layer[s]>=0)
        o = texture(occlusion_array, vec3(tc, float(splat_occlusion_layer[s]))).r;
      occlusion += o*w;
    }

    vec3 e = splat_emission[s].rgb;
    if(use_emission_map&&splat_emission_layer[s]>=0)
      e = texture(emission_array, vec3(tc, float(splat_emission_layer[s]))).rgb;
    emission += e*w;
  }

  vec3 normal;
  if(use_normal_map)
    normal = normalize(world_tbn_matrix*normalize(splat_normal));
  else
    normal = normalize(world_normal);
  vec3 color = cooktorrance_lighting(normal, normalize(world_look_dir), base_color.rgb, metalness, roughness, occlusion);
  if(use_emission)
    color += emission;
  frag_color = vec4(color, base_color.a);
}
