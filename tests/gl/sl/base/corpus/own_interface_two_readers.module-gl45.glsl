#pragma QOR source(1, "own_interface_two_readers.glsl")
#pragma QOR source(2, "qor_interface.glsl")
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

layout(location=2) in vec3 normal;
#line 7 1
layout(location=0) out vec3 n;
#line 4 1
void main()
{
  gl_Position = clip_eye_matrix*(eye_world_matrix*(world_obj_matrix*vertex));
  n = normal;
}
#pragma QOR stage(fragment)

#line 10 1
layout(location=0) out vec4 frag_color;
layout(location=0) in vec3 n;
#line 13 1
void main()
{
#line 13 1
  frag_color = vec4(abs(n)*0.5+vec3(max(normalize(n).z, 0.0)), 1.0);
}
