// The textures and parameters of the bloom effect.
layout(set=2) uniform sampler2D source;
layout(set=2) uniform sampler2D blurred;

layout(set=2) uniform BloomParams
{
	float factors[19];
	int size;
	float strength;
};

layout(set=2) uniform BloomPerPassParams
{
	vec2 delta;
};
