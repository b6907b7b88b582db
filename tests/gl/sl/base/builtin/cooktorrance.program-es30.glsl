#pragma QOR source(1, "cooktorrance_host.glsl")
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
#line 45 2
out vec4 world_vertex;
#line 65 2
void main()
{
#line 45 2
  world_vertex = world_obj_matrix*vertex;

  gl_Position = clip_eye_matrix*(eye_world_matrix*world_vertex);
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
// uniform block binding CameraTransform = 21
