// White text with a dark outline, which keeps words readable on any background.
import _text;

#pragma QOR stage(fragment)
void main()
{
	float d = distance_field();
	float fill = coverage(d, 0.5);
	float outline = coverage(d, 0.32);
	frag_color = vec4(vec3(fill), outline);
}
