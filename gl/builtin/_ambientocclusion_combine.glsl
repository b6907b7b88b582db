// Smooths the occlusion within surfaces and darkens the source with it.
import flat_effect;
import _ambientocclusion;

#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
	vec2 texel = 1.0/vec2(textureSize(occlusion, 0));
	float center_z = get_fragment_position(texcoord).z;
	float sum = 0.0;
	float count = 0.0;
	for(int y=0; y<4; ++y)
		for(int x=0; x<4; ++x)
		{
			vec2 offset = vec2(float(x)-1.5, float(y)-1.5);
			vec2 tc = texcoord+offset*texel;
			float z = get_fragment_position(tc).z;
			if(abs(z-center_z)<=occlusion_radius*length(offset)*edge_depth_threshold)
			{
				sum += texture(occlusion, tc).r;
				count += 1.0;
			}
		}
	float average = (count>0.0 ? sum/count : 1.0);
	vec4 color = texture(source, texcoord);
	frag_color = vec4(color.rgb*mix(1.0, min(average, 1.0), darkness), color.a);
}
