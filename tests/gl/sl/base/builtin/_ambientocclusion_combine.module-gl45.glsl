#pragma QOR source(1, "_ambientocclusion_combine.glsl")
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

layout(binding=90) uniform sampler2D source;
layout(binding=92) uniform sampler2D depth;
layout(binding=37) uniform sampler2D occlusion;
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
#line 6 1
layout(location=0) out vec4 frag_color;
layout(location=0) in vec2 texcoord;
#line 8 1
void main()
{
  vec2 texel = 1.0/vec2(textureSize(occlusion, 0));
#line 39 3
  vec4 eye = eye_clip_matrix*vec4(vec3(texcoord*2.0-1.0, texture(depth, texcoord).r), 1.0);
#line 11 1
  vec3 center = eye.xyz/eye.w;
  float sum = 0.0;
  float count = 0.0;
  for(int j = 0; j<4; ++j)
    for(int i = 0; i<4; ++i)
    {
      vec2 offset = vec2(float(i)-1.5, float(j)-1.5);
      vec2 tc = texcoord+offset*texel;

      float z_range = occlusion_radius*length(offset)*edge_depth_threshold;
#line 23 1
      float z = texture(depth, tc).r;
      if(z>=project(vec3(center.xy, center.z+z_range)).z&&z<=project(vec3(center.xy, center.z-z_range)).z)
      {
        sum += texture(occlusion, tc).r;
        count += 1.0;
      }
    }

  vec4 color = texture(source, texcoord);
  frag_color = vec4(color.rgb*mix(1.0, min(count>0.0?sum/count:1.0, 1.0), darkness), color.a);
}
