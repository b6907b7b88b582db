// The distant-sky table: the luminance seen from the view height by azimuth
// and height of the direction.
import flat_effect;
import _sky;

#pragma QOR stage(fragment)
layout(location=0) out vec3 frag_color;

void main()
{
	float azimuth = texcoord.x*2.0*PI;
	float z = texcoord.y*2.0-1.0;
	float r = sqrt(1.0-z*z);
	frag_color = raymarch_path(view_height, vec3(cos(azimuth)*r, sin(azimuth)*r, z)).luminance;
}
