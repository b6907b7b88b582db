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
	std::size_t n_functions = (index.valid ? index.sequence.size() : stage.content.body.size());
	functions.reserve(n_functions);
	used.reserve(n_functions);
	stage.content.visit(*this);

	/* What the live functions call is live in turn.  A function that only
	unused ones call goes in the same run: otherwise every level of a dead
	call chain would cost the optimiser another round. */
	while(!pending.empty())
	{
		FunctionDeclaration* func = pending.back();
		pending.pop_back();
		// Without a record, the walk listed each body's calls.
		for(FunctionDeclaration* decl: (record ? record->get_uses(*func).calls : body_calls[func]))
			use(decl);
	}

	for(FunctionDeclaration* func: functions)
		if(!used.count(func))
			unused_nodes.insert(func);
	NodeRemover().apply(stage, unused_nodes);
	return !unused_nodes.empty();
}

void UnusedFunctionRemover::use(FunctionDeclaration* decl)
{
	// A call through a prototype also keeps the definition.
	for(FunctionDeclaration* d: { decl, decl->definition })
		if(d && used.insert(d).second && !is_bare_prototype(*d))
			pending.push_back(d);
}

void UnusedFunctionRemover::visit(FunctionCall& call)
{
	TraversingVisitor::visit(call);
	FunctionDeclaration* decl = call.declaration;
	// Outside a function, in a global's initialiser, a call is a use at once.
	if(decl && current_calls)
		current_calls->push_back(decl);
	else if(decl)
		use(decl);
}

void UnusedFunctionRemover::visit(FunctionDeclaration& func)
{
	functions.push_back(&func);
	if(!record && !is_bare_prototype(func))
	{
		current_calls = &body_calls[&func];
		TraversingVisitor::visit(func);
		current_calls = nullptr;
	}
	// Every function of the stage comes here on every run: the length settles most names.
	if(func.name.size()==4 && func.name=="main" && (!func.body.body.empty() || (keep_empty_main && func.definition==&func)))
		use(&func);
}

} // namespace SL
} // namespace GL
} // namespace Qor
