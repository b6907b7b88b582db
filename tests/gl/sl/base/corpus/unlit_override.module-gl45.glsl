#pragma QOR source(1, "unlit_override.glsl")
#pragma QOR source(2, "unlit.glsl")
#pragma QOR source(3, "qor_interface.glsl")
#pragma QOR source(4, "common.glsl")
#pragma QOR source(5, "shadow.glsl")
#pragma QOR source(6, "lighting.glsl")
#pragma QOR stage(vertex)

#line 3 3

#line 3 3
layout(push_constant, std140) uniform ObjectTransform
{
#line 4 3
  mat4 world_obj_matrix;
  mat3 world_obj_normal_matrix;
};
#line 9 3

#line 9 3
layout(std140, binding=81) uniform CameraTransform
{
#line 10 3
  mat4 eye_world_matrix;
  mat4 world_eye_matrix;
  mat4 clip_eye_matrix;
  mat4 eye_clip_matrix;
};
#line 12 4
layout(constant_id=1623962713) const bool use_instancing = false;
#line 18 3
layout(location=0) in vec4 vertex;
#line 24 3
layout(location=6) in vec4 texcoord;
#line 29 3
layout(location=13) in vec4 instance_transform[3];
#line 27 4
mat4 get_vertex_transform()
{
  if(use_instancing)
    return transpose(mat4(instance_transform[0], instance_transform[1], instance_transform[2], vec4(0.0, 0.0, 0.0, 1.0)));
  else
    return world_obj_matrix;
}
#line 45 4
layout(location=0) out vec4 world_vertex;
#line 58 4
layout(location=1) out float fog_coord;
layout(location=2) out vec4 _vs_out_texcoord;
#line 65 4
void main()
{
#line 45 4
  world_vertex = get_vertex_transform()*vertex;
  vec4 eye_vertex = eye_world_matrix*world_vertex;
  gl_Position = clip_eye_matrix*eye_vertex;
#line 58 4
  fog_coord = eye_vertex.z;
#line 69 4
  _vs_out_texcoord = texcoord;
}
#pragma QOR stage(fragment)

#line 2 6
struct LightSourceParameters
{
  vec4 position;
  vec3 color;
  int type;
  vec3 attenuation;
};
#line 13 6

#line 13 6
layout(std140, binding=5) uniform Lighting
{
#line 14 6
  LightSourceParameters light_sources[6];
  vec4 ambient_color;
  vec4 fog_color;
  float fog_density;
};
#line 5 4
struct AlphaCutoffParams
{
  float cutoff;
  float feather;
};
#line 14 4
layout(constant_id=1046846013) const bool use_alpha_cutoff = false;
#line 6 2
struct UnlitMaterialParameters
{
  vec4 color;
};
#line 12 2

#line 12 2
layout(std140, binding=29) uniform UnlitMaterial
{
#line 13 2
  UnlitMaterialParameters unlit_material;
  AlphaCutoffParams alpha_cutoff;
};
#line 20 2
layout(constant_id=1540661035) const bool use_fog = false;
#line 3 1

#line 3 1
layout(std140, binding=36) uniform StripeParams
{
#line 3 1
  float frequency;
};
#line 73 4
layout(location=0) out vec4 frag_color;
layout(location=2) in vec4 _vs_out_texcoord;
#line 86 4
float apply_alpha_cutoff(float alpha, AlphaCutoffParams params)
{
  if(!use_alpha_cutoff)
    return alpha;
  if(alpha<params.cutoff)
    discard;
  return smoothstep(params.cutoff, min(params.cutoff+params.feather*fwidth(alpha), 1.0), alpha);
}
layout(location=1) in float fog_coord;
#line 33 2
void main()
{
#line 8 1
  vec4 _return = unlit_material.color*vec4(vec3(step(0.5, fract(_vs_out_texcoord.x*frequency))), 1.0);
#line 36 2
  vec3 rgb = _return.rgb;
  if(use_fog)
    rgb = mix(fog_color.rgb, rgb, vec3(exp(fog_coord*fog_density)));
  frag_color = vec4(rgb, apply_alpha_cutoff(_return.a, alpha_cutoff));
}
