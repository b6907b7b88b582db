// Sobel edges from a 3x3 neighbourhood of luminances.
import flat_effect;
layout(set=2) uniform sampler2D source;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
float lum_at(int x, int y)
{
	vec2 d = vec2(float(x), float(y))/vec2(textureSize(source, 0));
	return dot(texture(source, texcoord+d).rgb, vec3(0.3, 0.59, 0.11));
}
void main()
{
	float gx = 0.0;
	float gy = 0.0;
	for(int i=-1; i<=1; ++i)
	{
		float w = (i==0 ? 2.0 : 1.0);
		gx += w*(lum_at(1, i)-lum_at(-1, i));
		gy += w*(lum_at(i, 1)-lum_at(i, -1));
	}
	float e = sqrt(gx*gx+gy*gy);
	frag_color = vec4(vec3(e), texture(source, texcoord).a);
}
