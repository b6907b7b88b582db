#pragma QOR source(1, "_ambientocclusion_occlude.glsl")
#pragma QOR source(2, "flat_effect.glsl")
#pragma QOR source(3, "_ambientocclusion.glsl")
#pragma QOR stage(vertex)

#line 3 2
layout(location=0) in vec4 vertex;
#line 8 2
layout(location=0) out vec2 texcoord;
#line 5 2
void main()
{
  gl_Position = vertex;
  texcoord = vertex.xy*0.5+0.5;
}
#pragma QOR stage(fragment)

#line 5 3

#line 5 3
layout(std140, binding=81) uniform CameraTransform
{
#line 6 3
  mat4 eye_world_matrix;
  mat4 world_eye_matrix;
  mat4 clip_eye_matrix;
  mat4 eye_clip_matrix;
};
#line 13 3
layout(binding=92) uniform sampler2D depth;

layout(binding=63) uniform sampler2D rotate;
#line 18 3

#line 18 3
layout(std140, binding=38) uniform AmbientOcclusionParams
{
#line 19 3
  float darkness;
  vec3 sample_points[128];
  int n_samples;
  float occlusion_radius;
  float edge_depth_threshold;
};
#line 29 3
vec3 project(vec3 position)
{
  if(position.z>=0.0)
    return vec3(0.0, 0.0, -1.0);
  vec4 clip = clip_eye_matrix*vec4(position, 1.0);
  return clip.xyz/clip.w;
}
#line 44 3
vec3 get_fragment_position(vec2 tc)
{
#line 39 3
  vec4 eye = eye_clip_matrix*vec4(vec3(tc*2.0-1.0, texture(depth, tc).r), 1.0);
#line 46 3
  return eye.xyz/eye.w;
}
#line 50 3
vec3 get_slope(vec3 a, vec3 x, vec3 b)
{
  float left = abs(x.z-a.z);
  float right = abs(b.z-x.z);
  if(left>right*2.0)
    return b-x;
  else if(right>left*2.0)
    return x-a;
  else
    return b-a;
}
#line 7 1
layout(location=0) out float frag_out;
layout(location=0) in vec2 texcoord;
#line 9 1
void main()
{
  vec2 texel = 1.0/vec2(textureSize(depth, 0));
  vec3 center = get_fragment_position(texcoord);
#line 17 1
  vec3 normal = normalize(cross(get_slope(get_fragment_position(texcoord-vec2(texel.x, 0.0)), center, get_fragment_position(texcoord+vec2(texel.x, 0.0))), get_slope(get_fragment_position(texcoord-vec2(0.0, texel.y)), center, get_fragment_position(texcoord+vec2(0.0, texel.y)))));
  vec3 tangent = abs(normal.x)>abs(normal.y)?vec3(-normal.z, 0.0, normal.x):vec3(0.0, -normal.z, normal.y);
#line 22 1
  vec3 v = texture(rotate, gl_FragCoord.xy/4.0).xyz*2.0-1.0;

  mat3 transform = mat3(tangent, cross(normal, tangent), normal)*mat3(vec3(v.x, v.y, 0.0), vec3(v.z, v.x, 0.0), vec3(0.0, 0.0, 1.0))*occlusion_radius;

  float min_depth = project(center+vec3(0.0, 0.0, occlusion_radius)).z;

  float counted = 0.0;
  float occluded = 0.0;
  for(int i = 0; i<n_samples; ++i)
  {
    vec3 p = project(center+transform*sample_points[i]);
    float z = texture(depth, p.xy*0.5+0.5).r;
    if(z>=min_depth)
    {
      counted += 1.0;
      if(z<p.z)
        occluded += 1.0;
    }
  }

  frag_out = 1.0-occluded/max(counted, 1.0);
}
