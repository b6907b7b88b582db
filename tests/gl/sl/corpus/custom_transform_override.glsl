// A vertex displacement through the common transform's virtual hook.
import unlit;
layout(set=2) uniform WaveParams { float time; };
#pragma QOR stage(vertex)
vec4 get_vertex_position() override
{
	return vertex+vec4(0.0, sin(vertex.x*4.0+time)*0.1, 0.0, 0.0);
}
