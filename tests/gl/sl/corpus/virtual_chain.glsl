// A virtual function overridden by a later definition in the same module.
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
virtual vec3 base_color() { return vec3(1.0, 0.0, 0.0); }
vec3 base_color() override { return vec3(0.0, 1.0, 0.0); }
void main() { frag_color = vec4(base_color(), 1.0); }
