#pragma QOR source(1, "phong.glsl")
#pragma QOR source(2, "qor_interface.glsl")
#pragma QOR source(3, "common.glsl")
#pragma QOR source(4, "shadow.glsl")
#pragma QOR source(5, "lighting.glsl")
#pragma QOR source(6, "environment.glsl")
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
layout(std140) uniform BasicMaterial
{
#line 19 1
  BasicMaterialParameters basic_material;
  AlphaCutoffParams alpha_cutoff;
};
#line 73 3
layout(location=0) out vec4 frag_color;
in vec3 world_normal;
in vec4 world_vertex;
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
      color += light_sources[i].color*(1.0/dot(vec3(1.0, d, d*d), light_sources[i].attenuation))*diffuse_color*max(dot(rel_pos/d, normal), 0.0)*1.0;
    }
#line 109 1
  return color;
}
in vec3 world_look_dir;
#line 112 1
void main()
{
  vec4 diffuse_color = basic_material.diffuse;
#line 77 3
  vec3 n;
#line 82 3
  n = normalize(world_normal);
#line 117 1
  frag_color = vec4(phong_lighting(gl_FrontFacing?n:-n, normalize(world_look_dir), diffuse_color.rgb, basic_material.specular.rgb, basic_material.shininess), diffuse_color.a);
}
// uniform block binding BasicMaterial = 4
// uniform block binding CameraTransform = 21
// uniform block binding Lighting = 17
