#pragma QOR source(1, "struct_return.glsl")
#pragma QOR stage(vertex)
#version 330

#line 5 1
layout(location=0) in vec4 vertex;
layout(location=1) in vec3 normal;
out vec3 n;
#line 7 1
void main()
{
#line 7 1
  gl_Position = vertex;
#line 7 1
  n = normal;
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 330

#line 3 1
uniform vec3 light_dir;
#line 9 1
layout(location=0) out vec4 frag_color;
in vec3 n;
#line 12 1
void main()
{
#line 12 1
  frag_color = vec4(vec3(1.0, 0.9, 0.8)*2.0*max(dot(normalize(n), normalize(light_dir)), 0.0), 1.0);
}
