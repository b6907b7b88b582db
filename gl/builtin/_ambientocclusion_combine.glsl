// Smooths the occlusion within surfaces and darkens the source with it.
import flat_effect;
import _ambientocclusion;

#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
	vec2 texel = 1.0/vec2(textureSize(occlusion, 0));
	vec3 center = unproject(vec3(texcoord*2.0-1.0, texture(depth, texcoord).r));
	float sum = 0.0;
	float count = 0.0;
	for(int j=0; j<4; ++j)
		for(int i=0; i<4; ++i)
		{
			vec2 offset = vec2(float(i)-1.5, float(j)-1.5);
			vec2 tc = texcoord+offset*texel;
			// Only neighbours on the same surface, within a depth window that widens with distance.
			float z_range = occlusion_radius*length(offset)*edge_depth_threshold;
			float near_depth = project(vec3(center.xy, center.z+z_range)).z;
			float far_depth = project(vec3(center.xy, center.z-z_range)).z;
			float z = texture(depth, tc).r;
			if(z>=near_depth && z<=far_depth)
			{
				sum += texture(occlusion, tc).r;
				count += 1.0;
			}
		}
	float average = (count>0.0 ? sum/count : 1.0);
	vec4 color = texture(source, texcoord);
	frag_color = vec4(color.rgb*mix(1.0, min(average, 1.0), darkness), color.a);
}
