#pragma QOR source(1, "ui.glsl")
#pragma QOR source(2, "qor_interface.glsl")
#pragma QOR source(3, "common.glsl")
#pragma QOR source(4, "shadow.glsl")
#pragma QOR source(5, "lighting.glsl")
#pragma QOR stage(vertex)
#version 430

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
#line 24 2
layout(location=6) in vec4 texcoord;
#line 45 3
layout(location=0) out vec4 world_vertex;
layout(location=1) out vec4 _vs_out_texcoord;
#line 65 3
void main()
{
#line 45 3
  world_vertex = world_obj_matrix*vertex;

  gl_Position = clip_eye_matrix*(eye_world_matrix*world_vertex);
#line 69 3
  _vs_out_texcoord = texcoord;
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 420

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
