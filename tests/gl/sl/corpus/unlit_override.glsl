// An unlit material whose colour is overridden.
import unlit;
layout(set=2) uniform StripeParams { float frequency; };
#pragma QOR stage(fragment)
vec4 get_color() override
{
	float s = step(0.5, fract(texcoord.x*frequency));
	return unlit_material.color*vec4(vec3(s), 1.0);
}
