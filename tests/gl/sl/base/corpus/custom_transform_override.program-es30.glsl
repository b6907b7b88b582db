#pragma QOR source(1, "custom_transform_override.glsl")
#pragma QOR source(2, "unlit.glsl")
#pragma QOR source(3, "qor_interface.glsl")
#pragma QOR source(4, "common.glsl")
#pragma QOR source(5, "shadow.glsl")
#pragma QOR source(6, "lighting.glsl")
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
#line 3 1

#line 3 1
layout(std140) uniform WaveParams
{
#line 3 1
  float time;
};
#line 18 3
layout(location=0) in vec4 vertex;
#line 45 4
out vec4 world_vertex;
#line 65 4
void main()
{
#line 45 4
  world_vertex = world_obj_matrix*(vertex+vec4(0.0, sin(vertex.x*4.0+time)*0.1, 0.0, 0.0));

  gl_Position = clip_eye_matrix*(eye_world_matrix*world_vertex);
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 300 es

precision mediump float;
#line 5 4
struct AlphaCutoffParams
{
  float cutoff;
  float feather;
};
#line 6 2
struct UnlitMaterialParameters
{
  vec4 color;
};
#line 12 2

#line 12 2
layout(std140) uniform UnlitMaterial
{
#line 13 2
  UnlitMaterialParameters unlit_material;
  AlphaCutoffParams alpha_cutoff;
};
#line 73 4
layout(location=0) out vec4 frag_color;
#line 33 2
void main()
{
#line 30 2
  vec4 _return = unlit_material.color;
#line 39 2
  frag_color = vec4(_return.rgb, _return.a);
}
// uniform block binding CameraTransform = 21
// uniform block binding UnlitMaterial = 5
// uniform block binding WaveParams = 8
