#pragma QOR source(1, "unlit.glsl")
#pragma QOR source(2, "qor_interface.glsl")
#pragma QOR source(3, "common.glsl")
#pragma QOR source(4, "shadow.glsl")
#pragma QOR source(5, "lighting.glsl")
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
#line 45 3
out vec4 world_vertex;
#line 65 3
void main()
{
#line 45 3
  world_vertex = world_obj_matrix*vertex;

  gl_Position = clip_eye_matrix*(eye_world_matrix*world_vertex);
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 300 es

precision mediump float;
#line 5 3
struct AlphaCutoffParams
{
  float cutoff;
  float feather;
};
#line 6 1
struct UnlitMaterialParameters
{
  vec4 color;
};
#line 12 1

#line 12 1
layout(std140) uniform UnlitMaterial
{
#line 13 1
  UnlitMaterialParameters unlit_material;
  AlphaCutoffParams alpha_cutoff;
};
#line 73 3
layout(location=0) out vec4 frag_color;
#line 33 1
void main()
{
#line 30 1
  vec4 _return = unlit_material.color;
#line 39 1
  frag_color = vec4(_return.rgb, _return.a);
}
// uniform block binding CameraTransform = 21
// uniform block binding UnlitMaterial = 5
