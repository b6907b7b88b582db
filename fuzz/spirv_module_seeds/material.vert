#version 450
struct Light { vec3 position; float radius; };
layout(std140, binding=2) uniform Material { vec4 color; Light lights[2]; mat4 model; } material;
layout(location=2) uniform float scale;
layout(location=0) in vec4 position;
layout(location=0) out vec4 shade;
out float gl_ClipDistance[2];
void main()
{
  shade = material.color*material.lights[1].radius*scale;
  gl_Position = material.model*position;
  gl_ClipDistance[0] = 1.0;
  gl_ClipDistance[1] = 0.0;
}
