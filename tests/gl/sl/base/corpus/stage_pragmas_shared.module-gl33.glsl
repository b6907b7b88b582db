#pragma QOR source(1, "stage_pragmas_shared.glsl")
#pragma QOR stage(vertex)

#line 2 1
layout(location=0) uniform mat4 mvp;
#line 5 1
layout(location=0) in vec4 vertex;
layout(location=0) out float depth;
#line 6 1
void main()
{
#line 6 1
  gl_Position = mvp*vertex;
#line 6 1
  depth = vertex.z*0.5+0.5;
}
#pragma QOR stage(fragment)

#line 8 1
layout(location=0) out vec4 frag_color;
layout(location=0) in float depth;
#line 9 1
void main()
{
#line 9 1
  frag_color = vec4(depth*0.5+0.5);
}
