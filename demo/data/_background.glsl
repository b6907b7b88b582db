// What every background shares: the beat clock and the position on the
// content square (-1 to 1 on both axes).  Every background looks the same turned by half a
// turn: the kaleidoscope takes what it shows beyond the content disc from the opposite side.
import qor_interface;

layout(set=1) uniform BackgroundParams
{
	float time;
};

#pragma QOR stage(vertex)
void main()
{
	gl_Position = clip_eye_matrix*(eye_world_matrix*vertex);
	out vec2 pos = vertex.xy;
}
