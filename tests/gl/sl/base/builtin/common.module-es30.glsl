#pragma QOR source(1, "common.glsl")
#pragma QOR source(2, "qor_interface.glsl")
#pragma QOR source(3, "shadow.glsl")
#pragma QOR source(4, "lighting.glsl")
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
#line 12 1
layout(constant_id=1623962713) const bool use_instancing = false;
#line 18 2
layout(location=0) in vec4 vertex;
#line 29 2
layout(location=13) in vec4 instance_transform[3];
#line 27 1
mat4 get_vertex_transform()
{
  if(use_instancing)
    return transpose(mat4(instance_transform[0], instance_transform[1], instance_transform[2], vec4(0.0, 0.0, 0.0, 1.0)));
  else
    return world_obj_matrix;
}
#line 45 1
layout(location=0) out vec4 world_vertex;
#line 65 1
void main()
{
#line 45 1
  world_vertex = get_vertex_transform()*vertex;

  gl_Position = clip_eye_matrix*(eye_world_matrix*world_vertex);
}
