// A textured quad of the developer overlay; the vertex stage is the standard one.
import qor_interface;
import common;

layout(set=1) uniform sampler2D image;

#pragma QOR stage(fragment)
void main()
{
	frag_color = texture(image, texcoord.xy);
}
