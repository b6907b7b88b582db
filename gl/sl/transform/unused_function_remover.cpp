#include "gl/sl/transform/unused_function_remover.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

bool UnusedFunctionRemover::apply(Stage& stage)
{
	stage.content.visit(*this);
	NodeRemover().apply(stage, unused_nodes);
	return !unused_nodes.empty();
}

void UnusedFunctionRemover::visit(FunctionCall& call)
{
	TraversingVisitor::visit(call);
	if(FunctionDeclaration* decl = call.declaration)
	{
		unused_nodes.erase(decl);
		if(decl->definition && decl->definition!=decl)
			used_definitions.insert(decl->definition);
	}
}

void UnusedFunctionRemover::visit(FunctionDeclaration& func)
{
	if(!is_bare_prototype(func))
		TraversingVisitor::visit(func);
	if((func.name=="main" && !func.body.body.empty()) || used_definitions.count(&func))
		return;
	unused_nodes.insert(&func);
}

} // namespace SL
} // namespace GL
} // namespace Qor
