#pragma QOR source(1, "occluder.glsl")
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
#line 11 1
layout(constant_id=1623962713) const bool use_instancing = false;
#line 18 2
layout(location=0) in vec4 vertex;
#line 24 2
layout(location=6) in vec4 texcoord;
#line 29 2
layout(location=13) in vec4 instance_transform[3];
#line 19 1
mat4 get_vertex_transform()
{
  if(use_instancing)
    return transpose(mat4(instance_transform[0], instance_transform[1], instance_transform[2], vec4(0.0, 0.0, 0.0, 1.0)));
  else
    return world_obj_matrix;
}
layout(location=0) out vec4 _vs_out_texcoord;
#line 32 1
void main()
{
#line 36 1
  gl_Position = clip_eye_matrix*(eye_world_matrix*(get_vertex_transform()*vertex));
  _vs_out_texcoord = texcoord;
}
#pragma QOR stage(fragment)

#line 5 1

#line 5 1
layout(std140, binding=82) uniform AlphaCutoff
{
#line 6 1
  float alpha_cutoff;
};

layout(binding=19) uniform sampler2D alpha_map;
layout(constant_id=1046846013) const bool use_alpha_cutoff = false;
#line 41 1
layout(location=0) out vec4 frag_color;
layout(location=0) in vec4 _vs_out_texcoord;
#line 43 1
void main()
{
  if(use_alpha_cutoff)

    if(texture(alpha_map, _vs_out_texcoord.xy).a<alpha_cutoff)
      discard;

  frag_color = vec4(1.0);
}
