#pragma QOR source(1, "phong.glsl")
#pragma QOR source(2, "qor_interface.glsl")
#pragma QOR source(3, "common.glsl")
#pragma QOR source(4, "shadow.glsl")
#pragma QOR source(5, "lighting.glsl")
#pragma QOR source(6, "environment.glsl")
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
#line 3 6

#line 3 6
layout(std140, binding=11) uniform EnvMap
{
#line 4 6
  mat4 env_world_matrix;
  mat4 world_env_matrix;
  mat4 env_projection_matrix;
  mat4 env_projection_inverse;
};

layout(binding=21) uniform samplerCube environment_map;
#line 8 1
struct BasicMaterialParameters
{
  vec4 diffuse;
  vec4 specular;
  vec4 emission;
  float shininess;
  float reflectivity;
};
#line 18 1

#line 18 1
layout(std140, binding=4) uniform BasicMaterial
{
#line 19 1
  BasicMaterialParameters basic_material;
  AlphaCutoffParams alpha_cutoff;
};

layout(binding=18) uniform sampler2D diffuse_map;
layout(binding=12) uniform sampler2D specular_map;
layout(binding=27) uniform sampler2D shininess_map;
layout(binding=10) uniform sampler2D emission_map;
layout(binding=17) uniform sampler2D reflectivity_map;
layout(constant_id=1389555148) const bool use_diffuse_map = false;
layout(constant_id=652242916) const bool use_specular = false;
layout(constant_id=1191522301) const bool use_specular_map = false;
layout(constant_id=1633307910) const bool use_shininess_map = false;
layout(constant_id=2119707162) const bool use_emission = false;
layout(constant_id=1140758303) const bool use_emission_map = false;
layout(constant_id=1418341623) const bool use_reflectivity = false;
layout(constant_id=1119793582) const bool use_reflectivity_map = false;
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
#line 38 1
vec4 get_diffuse_color()
{
  if(use_diffuse_map)
    return texture(diffuse_map, _vs_out_texcoord.xy);
  else
    return basic_material.diffuse;
}

vec3 get_specular_color()
{
  if(use_specular_map)
    return texture(specular_map, _vs_out_texcoord.xy).rgb;
  else
    return basic_material.specular.rgb;
}

float get_shininess_value()
{
  if(use_shininess_map)
    return texture(shininess_map, _vs_out_texcoord.xy).r*255.0;
  else
    return basic_material.shininess;
}

vec3 get_emission_color()
{
  if(use_emission_map)
    return texture(emission_map, _vs_out_texcoord.xy).rgb;
  else
    return basic_material.emission.rgb;
}

float get_reflectivity_value()
{
  if(use_reflectivity_map)
    return texture(reflectivity_map, _vs_out_texcoord.xy).r;
  else
    return basic_material.reflectivity;
}
#line 83 1
vec3 phong_one_light(vec3 light_dir, vec3 normal, vec3 look, vec3 light_color, vec3 diffuse_color, vec3 specular_color, float shininess)
{

  vec3 color = light_color*diffuse_color*max(dot(light_dir, normal), 0.0);
  if(use_specular)
  {

    color += light_color*specular_color*pow(max(dot(reflect(look, normal), light_dir), 0.0), shininess);
  }
  return color;
}
layout(location=0) in vec4 world_vertex;
#line 95 1
vec3 phong_lighting(vec3 normal, vec3 look, vec3 diffuse_color, vec3 specular_color, float shininess)
{
  vec3 color = ambient_color.rgb*diffuse_color;
  for(int i = 0; i<6; ++i)
    if(light_sources[i].type!=0)
    {
#line 30 5
      vec4 light_pos = light_sources[i].position;
      vec3 rel_pos = light_pos.xyz-world_vertex.xyz*light_pos.w;
      float d = length(rel_pos);
#line 103 1
      color += phong_one_light(rel_pos/d, normal, look, light_sources[i].color*(1.0/dot(vec3(1.0, d, d*d), light_sources[i].attenuation)), diffuse_color, specular_color, shininess)*get_shadow_factor(i, world_vertex);
    }
  if(use_emission)
    color += get_emission_color();
  if(use_reflectivity)
  {
    mat4 _temp = env_world_matrix;
#line 108 1
    color += textureLod(environment_map, mat3(_temp[0].xyz, _temp[1].xyz, _temp[2].xyz)*reflect(look, normal), 0.0*float(textureQueryLevels(environment_map)-1)).rgb*get_reflectivity_value();
  }
#line 109 1
  return color;
}
layout(location=5) in vec3 world_look_dir;
#line 112 1
void main()
{
  vec4 diffuse_color = get_diffuse_color();

  vec3 color = phong_lighting(get_fragment_normal(), normalize(world_look_dir), diffuse_color.rgb, get_specular_color(), get_shininess_value());
  frag_color = vec4(color, apply_alpha_cutoff(diffuse_color.a, alpha_cutoff));
}
