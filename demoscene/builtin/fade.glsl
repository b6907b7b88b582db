// Fading: the image mixed with a flat colour by that colour's alpha.
import flat_effect;

layout(set=2) uniform Fade
{
	vec4 color;
};

layout(set=2) uniform sampler2D source;

#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
	frag_color = mix(texture(source, texcoord), color, color.a);
}
