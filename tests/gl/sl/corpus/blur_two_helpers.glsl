// A box blur whose taps come from two helpers that both read texcoord.
import flat_effect;
layout(set=2) uniform sampler2D source;
layout(set=2) uniform BlurParams { vec2 texel; };
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
vec3 tap_x(float o) { return texture(source, texcoord+vec2(o*texel.x, 0.0)).rgb; }
vec3 tap_y(float o) { return texture(source, texcoord+vec2(0.0, o*texel.y)).rgb; }
void main()
{
	vec3 sum = vec3(0.0);
	for(int i=-2; i<=2; ++i)
		sum += tap_x(float(i))+tap_y(float(i));
	frag_color = vec4(sum/10.0, 1.0);
}
