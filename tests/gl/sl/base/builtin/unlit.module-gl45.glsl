#pragma QOR source(1, "unlit.glsl")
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
layout(std140, binding=81) uniform CameraTransform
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
layout(location=1) in vec4 color;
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
#line 58 3
layout(location=1) out float fog_coord;
layout(location=2) out vec4 _vs_out_color;
layout(location=3) out vec4 _vs_out_texcoord;
#line 65 3
void main()
{
#line 45 3
  world_vertex = get_vertex_transform()*vertex;
  vec4 eye_vertex = eye_world_matrix*world_vertex;
  gl_Position = clip_eye_matrix*eye_vertex;
#line 58 3
  fog_coord = eye_vertex.z;
#line 69 3
  _vs_out_color = color;
#line 69 3
  _vs_out_texcoord = texcoord;
}
#pragma QOR stage(fragment)

#line 2 5
struct LightSourceParameters
{
  vec4 position;
  vec3 color;
  int type;
  vec3 attenuation;
};
#line 13 5

#line 13 5
layout(std140, binding=5) uniform Lighting
{
#line 14 5
  LightSourceParameters light_sources[6];
  vec4 ambient_color;
  vec4 fog_color;
  float fog_density;
};
#line 5 3
struct AlphaCutoffParams
{
  float cutoff;
  float feather;
};
#line 14 3
layout(constant_id=1046846013) const bool use_alpha_cutoff = false;
#line 6 1
struct UnlitMaterialParameters
{
  vec4 color;
};
#line 12 1

#line 12 1
layout(std140, binding=29) uniform UnlitMaterial
{
#line 13 1
  UnlitMaterialParameters unlit_material;
  AlphaCutoffParams alpha_cutoff;
};

layout(binding=42) uniform sampler2D color_tex;
layout(constant_id=1185594880) const bool use_texture = false;
layout(constant_id=996852907) const bool use_vertex_color = false;
layout(constant_id=1540661035) const bool use_fog = false;
#line 73 3
layout(location=0) out vec4 frag_color;
layout(location=3) in vec4 _vs_out_texcoord;
#line 86 3
float apply_alpha_cutoff(float alpha, AlphaCutoffParams params)
{
  if(!use_alpha_cutoff)
    return alpha;
  if(alpha<params.cutoff)
    discard;
  return smoothstep(params.cutoff, min(params.cutoff+params.feather*fwidth(alpha), 1.0), alpha);
}
layout(location=1) in float fog_coord;
layout(location=2) in vec4 _vs_out_color;
#line 23 1
vec4 get_color()
{
  vec4 result = unlit_material.color;
  if(use_texture)
    result *= texture(color_tex, _vs_out_texcoord.xy);
  if(use_vertex_color)
    result *= _vs_out_color;
  return result;
}

void main()
{
  vec4 result = get_color();
  vec3 rgb = result.rgb;
  if(use_fog)
    rgb = mix(fog_color.rgb, rgb, vec3(exp(fog_coord*fog_density)));
  frag_color = vec4(rgb, apply_alpha_cutoff(result.a, alpha_cutoff));
}
