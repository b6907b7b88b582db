#include "gl/sl/transform/unused_function_remover.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

bool UnusedFunctionRemover::apply(Stage& stage, BodyRecord* r)
{
	record = r;
	/* A stage between the vertex and fragment stages that emits nothing
	still decides what is drawn: without it, the vertex stage's primitives
	would be. */
	keep_empty_main = (stage.type==Stage::TESS_CONTROL || stage.type==Stage::TESS_EVAL || stage.type==Stage::GEOMETRY);
	/* Room for all functions at once, counted by the resolver where it kept
	them: most of the top level is other declarations. */
	const FunctionIndex& index = stage.function_index;
	unused_functions.reserve(index.valid ? index.sequence.size() : stage.content.body.size());
	stage.content.visit(*this);

	unused_nodes.insert(unused_functions.begin(), unused_functions.end());
	NodeRemover().apply(stage, unused_nodes);
	return !unused_nodes.empty();
}

void UnusedFunctionRemover::use(FunctionDeclaration* decl)
{
	unused_functions.erase(decl);
	if(decl->definition && decl->definition!=decl)
		used_definitions.insert(decl->definition);
}

void UnusedFunctionRemover::visit(FunctionCall& call)
{
	TraversingVisitor::visit(call);
	if(FunctionDeclaration* decl = call.declaration)
		use(decl);
}

void UnusedFunctionRemover::visit(FunctionDeclaration& func)
{
	/* The calls of one function all stand before its own declaration, the
	only place that marks a function unused, so their order does not matter:
	the record's list serves as well as a walk. */
	if(!is_bare_prototype(func))
	{
		if(record)
		{
			for(FunctionDeclaration* decl: record->get_uses(func).calls)
				use(decl);
		}
		else
			TraversingVisitor::visit(func);
	}
	// Every function of the stage comes here on every run: the length settles most names.
	bool kept_main = (func.name.size()==4 && func.name=="main" && (!func.body.body.empty() || (keep_empty_main && func.definition==&func)));
	if(kept_main || (!used_definitions.empty() && used_definitions.count(&func)))
		return;
	unused_functions.insert(&func);
}

} // namespace SL
} // namespace GL
} // namespace Qor
