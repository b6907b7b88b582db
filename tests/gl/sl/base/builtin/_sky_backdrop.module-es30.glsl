#pragma QOR source(1, "_sky_backdrop.glsl")
#pragma QOR source(2, "qor_interface.glsl")
#pragma QOR source(3, "_sky.glsl")
#pragma QOR stage(vertex)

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
#line 12 1
layout(location=0) out vec4 view_dir;
#line 8 1
void main()
{
  gl_Position = vec4(vertex.xy, 1.0, 1.0);
  vec4 eye_pos = eye_clip_matrix*gl_Position;
  view_dir = world_eye_matrix*vec4(eye_pos.xyz/eye_pos.w, 0.0);
}
#pragma QOR stage(fragment)

#line 25 3

#line 25 3
layout(std140, binding=15) uniform View
{
#line 26 3
  float view_height;
  vec4 light_color;
  vec3 light_dir;
};
#line 5 1
layout(binding=18) uniform sampler2D distant;
#line 16 1
layout(location=0) out vec4 frag_color;
layout(location=0) in vec4 view_dir;
#line 18 1
void main()
{
  vec3 dir = normalize(view_dir.xyz);

  frag_color = texture(distant, vec2(atan(dir.y, dir.x)/6.2831855, dir.z*0.5+0.5))*light_color;
}
