#pragma QOR source(1, "lighting_helpers.glsl")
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
layout(std140, binding=21) uniform CameraTransform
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
#line 9 1
layout(location=0) out vec3 world_n;
layout(location=1) out vec3 look;
#line 5 1
void main()
{
  vec4 w = world_obj_matrix*vertex;
  gl_Position = clip_eye_matrix*(eye_world_matrix*w);
  world_n = world_obj_normal_matrix*normal;
  look = normalize(w.xyz-world_eye_matrix[3].xyz);
}
#pragma QOR stage(fragment)

#line 3 1
layout(location=0) uniform vec3 light_dir;
#line 13 1
layout(location=0) out vec4 frag_color;
layout(location=0) in vec3 world_n;
layout(location=1) in vec3 look;
#line 16 1
void main()
{
#line 16 1
  frag_color = vec4(vec3(max(dot(normalize(world_n), -light_dir), 0.0)+pow(max(dot(reflect(light_dir, normalize(world_n)), -look), 0.0), 16.0)), 1.0);
}
