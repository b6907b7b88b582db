// Film grain: darkens each pixel by a random amount from one layer of a noise stack.
import flat_effect;

layout(set=2) uniform GrainParams
{
	float coarseness;
	float strength;
};

layout(push_constant) uniform GrainAnim
{
	int grain_layer;
};

layout(set=2) uniform sampler2D source;
layout(set=2) uniform sampler2DArray grain;

#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
	vec2 grain_coord = gl_FragCoord.xy/vec2(textureSize(grain, 0).xy)/coarseness;
	float g = texture(grain, vec3(grain_coord, float(grain_layer))).r;
	vec4 incoming = texture(source, texcoord);
	frag_color = vec4(incoming.rgb*((1.0-strength)+strength*g), incoming.a);
}
