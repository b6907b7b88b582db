#pragma QOR source(1, "_text.glsl")
#pragma QOR source(2, "qor_interface.glsl")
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
#line 8 1
void main()
{
  gl_Position = clip_eye_matrix*(eye_world_matrix*(world_obj_matrix*vertex));
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
// uniform block binding CameraTransform = 21
