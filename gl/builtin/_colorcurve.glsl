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
		// A grey colour has nothing to desaturate; keep the division finite for it.
		float minc = min(min(saturation.r, saturation.g), saturation.b);
		float whiteness = min((brightness-clamped)/max(1.0-minc, 0.0001), 1.0);
		color = mix(saturation, vec3(1.0), whiteness)*clamped;
	}
	frag_color = vec4(texture(curve, color.r).r, texture(curve, color.g).g, texture(curve, color.b).b, incoming.a);
}
