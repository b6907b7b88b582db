#pragma QOR source(1, "occluder_thsm.glsl")
#pragma QOR source(2, "qor_interface.glsl")
#pragma QOR source(3, "occluder.glsl")
#pragma QOR stage(vertex)
#version 430

out gl_PerVertex
{
  vec4 gl_Position;
  float gl_PointSize;
  float gl_ClipDistance[2];
};
#line 4 2
layout(location=0) uniform mat4 world_obj_matrix;
layout(location=4) uniform mat3 world_obj_normal_matrix;
#line 9 2

#line 9 2
layout(std140, binding=81) uniform CameraTransform
{
#line 10 2
  mat4 eye_world_matrix;
  mat4 world_eye_matrix;
  mat4 clip_eye_matrix;
  mat4 eye_clip_matrix;
};
#line 18 2
layout(location=0) in vec4 vertex;
#line 32 3
void main()
{
  vec4 eye_vertex = eye_world_matrix*(world_obj_matrix*vertex);
#line 9 1
  vec3 eye_vertex_1 = eye_vertex.xyz;

  gl_ClipDistance[0] = dot(eye_vertex_1, vec3(0.5, -0.288675, -0.816497));
  gl_ClipDistance[1] = dot(eye_vertex_1, vec3(-0.5, -0.288675, -0.816497));
#line 36 3
  gl_Position = clip_eye_matrix*eye_vertex;
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 330

#line 41 3
layout(location=0) out vec4 frag_color;

void main()
{
#line 50 3
  frag_color = vec4(1.0);
}
