#pragma QOR source(1, "kaleidoscope.glsl")
#pragma QOR source(2, "qor_interface.glsl")
#pragma QOR stage(vertex)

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
#line 28 1
layout(location=0) out vec2 plane_pos;
#line 25 1
void main()
{
  gl_Position = clip_eye_matrix*(eye_world_matrix*vertex);
  plane_pos = vertex.xy;
}
#pragma QOR stage(fragment)

#line 13 1
layout(binding=55) uniform sampler2D content;
#line 16 1

#line 16 1
layout(std140, binding=9) uniform KaleidoscopeParams
{
  float edge_width;
  vec2 edge1;
  vec2 edge2;
  vec2 inside;
};
#line 32 1
layout(location=0) out vec4 frag_color;
#line 37 1
float wedge_opening()
{
  float w = atan(edge2.x*edge1.y-edge2.y*edge1.x, dot(edge1, edge2));
  if(w<=0.0)
    w += 6.2831855;
  return w;
}
#line 47 1
vec4 folded(float n, float theta, float centre, float rr)
{
  float w = 3.14159265/n;

  float u = mod(theta+0.5*w, 2.0*w);
  if(u>w)
    u = 2.0*w-u;
  float a = (centre-0.5*w)+u;
  return texture(content, rr*vec2(cos(a), sin(a))*0.5+0.5);
}
layout(location=0) in vec2 plane_pos;
#line 58 1
void main()
{
  float n = 3.14159265/wedge_opening();
  float n0 = max(floor(n), 1.0);
  float t = clamp(n-n0, 0.0, 1.0);
  float centre = atan(inside.y, inside.x);
  vec2 dir = inside/max(length(inside), 1e-6);
  float theta = atan(dir.x*plane_pos.y-dir.y*plane_pos.x, dot(dir, plane_pos));
  float r = length(plane_pos);
  float rr = r;
  if(r>1.0)
    rr = -exp2(-abs(mod(log2(r)+1.0, 2.0)-1.0));
  vec4 c = folded(n0, theta, centre, rr);
  if(t>0.0)
    c = mix(c, folded(n0+1.0, theta, centre, rr), vec4(t));
  frag_color = vec4(c.rgb, 1.0);
}
