#pragma QOR source(1, "unlit_override.glsl")
#pragma QOR source(2, "unlit.glsl")
#pragma QOR source(3, "qor_interface.glsl")
#pragma QOR source(4, "common.glsl")
#pragma QOR source(5, "shadow.glsl")
#pragma QOR source(6, "lighting.glsl")
#pragma QOR stage(vertex)
#version 330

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
#line 24 3
layout(location=6) in vec4 texcoord;
#line 45 4
out vec4 world_vertex;
out vec4 _vs_out_texcoord;
#line 65 4
void main()
{
#line 45 4
  world_vertex = world_obj_matrix*vertex;

  gl_Position = clip_eye_matrix*(eye_world_matrix*world_vertex);
#line 69 4
  _vs_out_texcoord = texcoord;
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 330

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
#line 3 1

#line 3 1
layout(std140) uniform StripeParams
{
#line 3 1
  float frequency;
};
#line 73 4
layout(location=0) out vec4 frag_color;
in vec4 _vs_out_texcoord;
#line 33 2
void main()
{
#line 8 1
  vec4 _return = unlit_material.color*vec4(vec3(step(0.5, fract(_vs_out_texcoord.x*frequency))), 1.0);
#line 39 2
  frag_color = vec4(_return.rgb, _return.a);
}
// uniform block binding CameraTransform = 33
// uniform block binding StripeParams = 24
// uniform block binding UnlitMaterial = 5
