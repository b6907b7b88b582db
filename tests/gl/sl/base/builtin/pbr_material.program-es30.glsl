#pragma QOR source(1, "pbr_material.glsl")
#pragma QOR source(2, "qor_interface.glsl")
#pragma QOR source(3, "common.glsl")
#pragma QOR source(4, "shadow.glsl")
#pragma QOR source(5, "lighting.glsl")
#pragma QOR source(6, "cooktorrance.glsl")
#pragma QOR source(7, "environment.glsl")
#pragma QOR stage(vertex)
#version 300 es

precision highp float;
#line 4 2
uniform mat4 world_obj_matrix;
uniform mat3 world_obj_normal_matrix;
#line 9 2

#line 9 2
layout(std140) uniform CameraTransform
{
#line 10 2
  mat4 eye_world_matrix;
  mat4 world_eye_matrix;
  mat4 clip_eye_matrix;
  mat4 eye_clip_matrix;
};
#line 18 2
layout(location=0) in vec4 vertex;

layout(location=2) in vec3 normal;
#line 45 3
out vec4 world_vertex;
#line 50 3
out vec3 world_normal;
#line 57 3
out vec3 world_look_dir;
#line 65 3
void main()
{
#line 45 3
  world_vertex = world_obj_matrix*vertex;

  gl_Position = clip_eye_matrix*(eye_world_matrix*world_vertex);
#line 50 3
  world_normal = normalize(world_obj_normal_matrix*normal);
#line 57 3
  world_look_dir = normalize(world_vertex.xyz-world_eye_matrix[3].xyz);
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
#line 5 3
struct AlphaCutoffParams
{
  float cutoff;
  float feather;
};
precision lowp sampler2D;
#line 7 6
uniform sampler2D fresnel_lookup;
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
layout(std140) uniform PbrMaterial
{
#line 17 1
  PbrMaterialParameters pbr_material;
  AlphaCutoffParams alpha_cutoff;
};
#line 73 3
layout(location=0) out vec4 frag_color;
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
in vec3 world_look_dir;
#line 74 1
void main()
{
  vec4 base_color = pbr_material.base_color*pbr_material.tint;
#line 77 3
  vec3 n;
#line 82 3
  n = normalize(world_normal);
#line 82 1
  frag_color = vec4(cooktorrance_lighting(gl_FrontFacing?n:-n, normalize(world_look_dir), base_color.rgb, pbr_material.metalness, pbr_material.roughness, 1.0), base_color.a);
}
// texture binding fresnel_lookup = 13
// uniform block binding CameraTransform = 21
// uniform block binding Lighting = 17
// uniform block binding PbrMaterial = 14
