#include "gl/sl/transform/unreachable_code_remover.h"
#include <typeinfo>
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

bool UnreachableCodeRemover::apply(Stage& stage, BodyRecord* r)
{
	record = r;
	// Only bodies hold jumps.  No class derives from function declarations,
	// so comparing types is enough.
	for(NodePtr<Statement>& st: stage.content.body)
		if(typeid(*st)==typeid(FunctionDeclaration))
			visit(static_cast<FunctionDeclaration&>(*st));
	NodeRemover().apply(stage, nodes_to_remove);
	return !nodes_to_remove.empty();
}

void UnreachableCodeRemover::visit(Block& block)
{
	if(&block!=current_block)
		enter(block);
	Block* saved = current_block;
	current_block = &block;
	for(NodePtr<Statement>& s: block.body)
	{
		if(reachable)
			s->visit(*this);
		else if(needs_return && dynamic_cast<Return*>(s.get()))
			// GLSL refuses a function that returns a value without a return.
			needs_return = false;
		else
			nodes_to_remove.insert(s.get());
	}
	current_block = saved;
}

void UnreachableCodeRemover::visit(Conditional& cond)
{
	cond.body.visit(*this);
	bool after_body = reachable;
	reachable = true;
	cond.else_body.visit(*this);
	reachable = (after_body || reachable);
}

void UnreachableCodeRemover::visit(Iteration& iter)
{
	TraversingVisitor::visit(iter);
	reachable = true;
}

void UnreachableCodeRemover::visit(FunctionDeclaration& func)
{
	bool bare = is_bare_prototype(func);
	if(!bare && record && record->is_clean(BodyRecord::UNREACHABLE_CODE, func))
		record->count_reuse();
	else if(!bare)
	{
		std::size_t removed_before = nodes_to_remove.size();
		needs_return = (func.return_type!="void");
		TraversingVisitor::visit(func);
		needs_return = false;
		if(record && nodes_to_remove.size()!=removed_before)
			record->changed(&func);
		else if(record)
			record->set_clean(BodyRecord::UNREACHABLE_CODE, func);
	}
	reachable = true;
}

void UnreachableCodeRemover::visit(Return&)
{
	reachable = false;
	needs_return = false;
}

void UnreachableCodeRemover::visit(Jump&)
{
	reachable = false;
}

} // namespace SL
} // namespace GL
} // namespace Qor
