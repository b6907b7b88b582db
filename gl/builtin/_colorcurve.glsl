// Tone mapping: exposure and a brightness response on the largest component,
// over-bright colours desaturated towards white, then a curve per component.
import flat_effect;

layout(set=2) uniform ToneMapping
{
	float exposure;
	vec3 brightness_response;
};

layout(set=2) uniform sampler2D source;
layout(set=2) uniform sampler1D curve;

#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
	vec4 incoming = texture(source, texcoord);
	vec3 color = incoming.rgb;
	float maxc = max(max(color.r, color.g), color.b);
	if(maxc>0.0)
	{
		vec3 saturation = color/maxc;
		float brightness = pow(maxc*exposure+brightness_response.y, brightness_response.x)-brightness_response.z;
		float clamped = min(brightness, 1.0);
		// Only excess brightness buys white; a grey has nothing to desaturate, so keep its division finite.
		float minc = min(min(saturation.r, saturation.g), saturation.b);
		float whiteness = 0.0;
		if(brightness>clamped)
			whiteness = min((brightness-clamped)/max(1.0-minc, 0.0001), 1.0);
		color = mix(saturation, vec3(1.0), whiteness)*clamped;
	}
	// Entry i sits at the centre of texel i: input i/255 reads it exactly.
	vec3 coord = color*(255.0/256.0)+0.5/256.0;
	frag_color = vec4(texture(curve, coord.r).r, texture(curve, coord.g).r, texture(curve, coord.b).r, incoming.a);
}
