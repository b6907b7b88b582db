#pragma QOR source(1, "occluder_thsm.glsl")
#pragma QOR source(2, "qor_interface.glsl")
#pragma QOR source(3, "occluder.glsl")
#pragma QOR stage(vertex)

out gl_PerVertex
{
  vec4 gl_Position;
  float gl_PointSize;
  float gl_ClipDistance[2];
};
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
#line 11 3
layout(constant_id=1623962713) const bool use_instancing = false;
#line 18 2
layout(location=0) in vec4 vertex;
#line 24 2
layout(location=6) in vec4 texcoord;
#line 29 2
layout(location=13) in vec4 instance_transform[3];
#line 19 3
mat4 get_vertex_transform()
{
  if(use_instancing)
    return transpose(mat4(instance_transform[0], instance_transform[1], instance_transform[2], vec4(0.0, 0.0, 0.0, 1.0)));
  else
    return world_obj_matrix;
}
layout(location=0) out vec4 _vs_out_texcoord;
#line 32 3
void main()
{
  vec4 eye_vertex = eye_world_matrix*(get_vertex_transform()*vertex);
#line 9 1
  vec3 eye_vertex_1 = eye_vertex.xyz;

  gl_ClipDistance[0] = dot(eye_vertex_1, vec3(0.5, -0.288675, -0.816497));
  gl_ClipDistance[1] = dot(eye_vertex_1, vec3(-0.5, -0.288675, -0.816497));
#line 36 3
  gl_Position = clip_eye_matrix*eye_vertex;
  _vs_out_texcoord = texcoord;
}
#pragma QOR stage(fragment)

#line 5 3

#line 5 3
layout(std140, binding=9) uniform AlphaCutoff
{
#line 6 3
  float alpha_cutoff;
};

layout(binding=19) uniform sampler2D alpha_map;
layout(constant_id=1046846013) const bool use_alpha_cutoff = false;
#line 41 3
layout(location=0) out vec4 frag_color;
layout(location=0) in vec4 _vs_out_texcoord;
#line 43 3
void main()
{
  if(use_alpha_cutoff)

    if(texture(alpha_map, _vs_out_texcoord.xy).a<alpha_cutoff)
      discard;

  frag_color = vec4(1.0);
}
