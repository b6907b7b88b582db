#include "gl/sl/stage.h"

namespace Qor {
namespace GL {
namespace SL {

Stage::Stage(Type t):
	type(t)
{ }

const char* Stage::get_stage_name(Type t)
{
	static const char* const names[] = { "shared", "vertex", "tess_control", "tess_eval", "geometry", "fragment", "compute" };
	if(t<SHARED || t>COMPUTE)
		return "unknown";
	return names[t];
}


Module::Module():
	shared(Stage::SHARED)
{ }

Module::~Module()
{
	// In list order, before the shared stage that they link into.
	while(!stages.empty())
		stages.pop_front();
}

} // namespace SL
} // namespace GL
} // namespace Qor
