#include "gl/sl/stage.h"
#include <typeinfo>

namespace Qor {
namespace GL {
namespace SL {

namespace {

void unlink_interfaces(Stage& stage)
{
	for(const NodePtr<Statement>& s: stage.content.body)
		if(typeid(*s)==typeid(VariableDeclaration))
			static_cast<VariableDeclaration&>(*s).linked_declaration = nullptr;
}

} // namespace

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
	/* A variable unlinks its partner as it goes, but a fault in the source
	can leave two variables linked to one partner: no link is followed while
	the stages go. */
	unlink_interfaces(shared);
	for(Stage& stage: stages)
		unlink_interfaces(stage);
}

} // namespace SL
} // namespace GL
} // namespace Qor
