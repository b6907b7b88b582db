#pragma QOR source(1, "ui.glsl")
#pragma QOR source(2, "qor_interface.glsl")
#pragma QOR source(3, "common.glsl")
#pragma QOR source(4, "shadow.glsl")
#pragma QOR source(5, "lighting.glsl")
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
layout(std140, binding=33) uniform CameraTransform
{
#line 10 2
  mat4 eye_world_matrix;
  mat4 world_eye_matrix;
  mat4 clip_eye_matrix;
  mat4 eye_clip_matrix;
};
#line 12 3
layout(constant_id=1623962713) const bool use_instancing = false;
#line 18 2
layout(location=0) in vec4 vertex;
#line 24 2
layout(location=6) in vec4 texcoord;
#line 29 2
layout(location=13) in vec4 instance_transform[3];
#line 27 3
mat4 get_vertex_transform()
{
  if(use_instancing)
    return transpose(mat4(instance_transform[0], instance_transform[1], instance_transform[2], vec4(0.0, 0.0, 0.0, 1.0)));
  else
    return world_obj_matrix;
}
#line 45 3
layout(location=0) out vec4 world_vertex;
layout(location=1) out vec4 _vs_out_texcoord;
#line 65 3
void main()
{
#line 45 3
  world_vertex = get_vertex_transform()*vertex;

  gl_Position = clip_eye_matrix*(eye_world_matrix*world_vertex);
#line 69 3
  _vs_out_texcoord = texcoord;
}
#pragma QOR stage(fragment)

#line 5 1
layout(binding=18) uniform sampler2D image;
#line 73 3
layout(location=0) out vec4 frag_color;
layout(location=1) in vec4 _vs_out_texcoord;
#line 8 1
void main()
{
  frag_color = texture(image, _vs_out_texcoord.xy);
}
