#pragma QOR source(1, "_envmap_irradiance.glsl")
#pragma QOR source(2, "cubemap_effect.glsl")
#pragma QOR source(3, "_pbr_prefilter.glsl")
#pragma QOR stage(vertex)

#line 8 2
layout(location=0) in vec4 vertex;

void main()
{
  gl_Position = vertex;
}
#pragma QOR stage(geometry)

#line 2 2

#line 2 2
layout(std140, binding=13) uniform CubeParams
{
  mat3 faces[6];
};
#line 16 2
layout(triangles) in;
layout(triangle_strip, max_vertices=18) out;

layout(location=0) out vec3 texcoord;

void main()
{
  for(int i = 0; i<6; ++i)
  {
    for(int j = 0; j<3; ++j)
    {
      gl_Layer = i;
      vec4 position = gl_in[j].gl_Position;
      gl_Position = position;
      texcoord = faces[i]*vec3(position.xy, 1.0);
      EmitVertex();
    }
    EndPrimitive();
  }
}
#pragma QOR stage(fragment)

#line 3 3

#line 3 3
layout(push_constant, std140) uniform PrecalcParams
{
#line 4 3
  int n_samples;
  float roughness;
};

layout(binding=21) uniform samplerCube environment_map;
#line 7 1
layout(location=0) out vec3 frag_color;
layout(location=0) in vec3 texcoord;
#line 9 1
void main()
{
  vec3 normal = normalize(texcoord);

  vec3 tangent = normalize(abs(normal.x)>abs(normal.y)?vec3(-normal.z, 0.0, normal.x):vec3(0.0, -normal.z, normal.y));
  mat3 frame = mat3(tangent, cross(normal, tangent), normal);
  vec3 sum = vec3(0.0);
  for(int i = 0; i<n_samples; ++i)
  {
#line 13 3
    vec2 _return = vec2(float(i)/float(n_samples), float(bitfieldReverse(uint(i)))*2.3283064e-10);
#line 16 3
    float v = sqrt(1.0-_return.y);

    float azimuth = _return.x*2.0*3.1415926535;
    float r = sqrt(1.0-v*v);
#line 20 1
    sum += textureLod(environment_map, frame*vec3(cos(azimuth)*r, sin(azimuth)*r, v), 0.0).rgb;
  }
  frag_color = sum/float(n_samples);
}
