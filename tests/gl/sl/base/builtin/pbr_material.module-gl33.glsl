#pragma QOR source(1, "pbr_material.glsl")
#pragma QOR source(2, "qor_interface.glsl")
#pragma QOR source(3, "common.glsl")
#pragma QOR source(4, "shadow.glsl")
#pragma QOR source(5, "lighting.glsl")
#pragma QOR source(6, "cooktorrance.glsl")
#pragma QOR source(7, "environment.glsl")
#pragma QOR stage(vertex)

#line 3 2

#line 3 2
layout(push_constant, std140) uniform ObjectTransform
{
#line 4 2
  mat4 world_obj_matrix;
  mat3 world_obj_normal_matrix;
};
#line 9 2

#line 9 2
layout(std140, binding=33) uniform CameraTransform
{
#line 10 2
  mat4 eye_world_matrix;
  mat4 world_eye_matrix;
  mat4 clip_eye_matrix;
  mat4 eye_clip_matrix;
};
#line 12 3
layout(constant_id=1623962713) const bool use_instancing = false;
layout(constant_id=815633763) const bool use_normal_map = false;
#line 18 2
layout(location=0) in vec4 vertex;

layout(location=2) in vec3 normal;
layout(location=3) in vec3 tangent;
#line 24 2
layout(location=6) in vec4 texcoord;
#line 29 2
layout(location=13) in vec4 instance_transform[3];
#line 27 3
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
#line 45 3
layout(location=0) out vec4 world_vertex;
#line 50 3
layout(location=1) out vec3 world_normal;
#line 55 3
layout(location=2) out mat3 world_tbn_matrix;

layout(location=5) out vec3 world_look_dir;
#line 43 3
void standard_transform()
{
  world_vertex = get_vertex_transform()*vertex;

  gl_Position = clip_eye_matrix*(eye_world_matrix*world_vertex);
  mat3 normal_transform = get_normal_transform();

  world_normal = normalize(normal_transform*normal);
  if(use_normal_map)
  {
#line 55 3
    world_tbn_matrix = mat3(normalize(normal_transform*tangent), normalize(normal_transform*cross(normal, tangent)), world_normal);
  }
  world_look_dir = normalize(world_vertex.xyz-world_eye_matrix[3].xyz);
}
layout(location=6) out vec4 _vs_out_texcoord;
#line 65 3
void main()
{
  standard_transform();

  _vs_out_texcoord = texcoord;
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
layout(std140, binding=29) uniform Lighting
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
layout(std140, binding=6) uniform ShadowMap
{
#line 15 4
  ShadowParameters shadows[6];
  mat4 shd_world_matrix[24];
};

layout(binding=25) uniform sampler2DShadow shadow_map;
layout(constant_id=687784664) const bool use_shadow_map = false;
#line 5 3
struct AlphaCutoffParams
{
  float cutoff;
  float feather;
};

layout(binding=16) uniform sampler2D normal_map;

layout(constant_id=815633763) const bool use_normal_map = false;
layout(constant_id=1046846013) const bool use_alpha_cutoff = false;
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

layout(binding=21) uniform samplerCube environment_map;

layout(binding=27) uniform samplerCube irradiance_map;
#line 7 6
layout(binding=45) uniform sampler2D fresnel_lookup;
layout(constant_id=551395675) const bool use_image_based_lighting = false;
#line 6 1
struct PbrMaterialParameters
{
  vec4 base_color;
  vec4 tint;
  vec4 emission;
  float metalness;
  float roughness;
};
#line 16 1

#line 16 1
layout(std140, binding=26) uniform PbrMaterial
{
#line 17 1
  PbrMaterialParameters pbr_material;
  AlphaCutoffParams alpha_cutoff;
};

layout(binding=44) uniform sampler2D base_color_map;
layout(binding=47) uniform sampler2D metalness_map;
layout(binding=17) uniform sampler2D roughness_map;
layout(binding=35) uniform sampler2D occlusion_map;
layout(binding=10) uniform sampler2D emission_map;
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
#line 73 3
layout(location=0) out vec4 frag_color;
layout(location=2) in mat3 world_tbn_matrix;
layout(location=6) in vec4 _vs_out_texcoord;
layout(location=1) in vec3 world_normal;
#line 75 3
vec3 get_fragment_normal()
{
  vec3 n;
  if(use_normal_map)
    n = world_tbn_matrix*(texture(normal_map, _vs_out_texcoord.xy).xyz*2.0-1.0);
  else
    n = world_normal;
  n = normalize(n);
  return gl_FrontFacing?n:-n;
}

float apply_alpha_cutoff(float alpha, AlphaCutoffParams params)
{
  if(!use_alpha_cutoff)
    return alpha;
  if(alpha<params.cutoff)
    discard;
  return smoothstep(params.cutoff, min(params.cutoff+params.feather*fwidth(alpha), 1.0), alpha);
}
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
#line 34 1
vec4 get_base_color()
{
  if(use_base_color_map)
    return texture(base_color_map, _vs_out_texcoord.xy)*pbr_material.tint;
  else
    return pbr_material.base_color*pbr_material.tint;
}

float get_metalness_value()
{
  if(use_metalness_map)
    return texture(metalness_map, _vs_out_texcoord.xy).r;
  else
    return pbr_material.metalness;
}

float get_roughness_value()
{
  if(use_roughness_map)
    return texture(roughness_map, _vs_out_texcoord.xy).r;
  else
    return pbr_material.roughness;
}

float get_occlusion_value()
{
  if(use_occlusion_map)
    return texture(occlusion_map, _vs_out_texcoord.xy).r;
  else
    return 1.0;
}

vec3 get_emission_color()
{
  if(use_emission_map)
    return texture(emission_map, _vs_out_texcoord.xy).rgb;
  else
    return pbr_material.emission.rgb;
}
layout(location=5) in vec3 world_look_dir;
#line 74 1
void main()
{
  vec4 base_color = get_base_color();

  vec3 color = cooktorrance_lighting(get_fragment_normal(), normalize(world_look_dir), base_color.rgb, get_metalness_value(), get_roughness_value(), get_occlusion_value());

  if(use_emission)
    color += get_emission_color();
  frag_color = vec4(color, apply_alpha_cutoff(base_color.a, alpha_cutoff));
}
