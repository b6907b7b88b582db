// White text filled to the glyph edge.
import _text;

#pragma QOR stage(fragment)
void main()
{
	frag_color = vec4(1.0, 1.0, 1.0, coverage(distance_field(), 0.5));
}
