/*
 * Gives each visited block a link to the block around it and reports whether a link changed. A
 * scope limits the pass to chosen functions, and settled_statements lets it skip statements of
 * their bodies; ResolveChanges gathers what changed.
 */
#include <typeinfo>
#include "gl/sl/analysis/resolve.h"

namespace Qor {
namespace GL {
namespace SL {

void ResolveChanges::add(Statement& statement, bool read_elsewhere)
{
	if(read_elsewhere)
		elsewhere = true;
	else if(typeid(statement)==typeid(FunctionDeclaration))
		bodies.insert(static_cast<FunctionDeclaration*>(&statement));
}

void BlockHierarchyResolver::enter(Block& block)
{
	// Compare before storing, or a change would go unnoticed.
	if(block.parent!=current_block)
		changed = true;
	block.parent = current_block;
}

void BlockHierarchyResolver::visit(Block& block)
{
	// Only a function's outermost block skips settled statements; nested blocks are traversed
	// whole.
	if(!settled_statements || &block!=current_body)
	{
		TraversingVisitor::visit(block);
		return;
	}
	Block* saved = current_block;
	current_block = &block;
	for_each_unsettled(block, settled_statements, [this](auto i){ (*i)->visit(*this); });
	current_block = saved;
}

void BlockHierarchyResolver::visit(FunctionDeclaration& func)
{
	if(!scope || scope->count(&func))
	{
		current_body = &func.body;
		TraversingVisitor::visit(func);
		current_body = nullptr;
	}
}

} // namespace SL
} // namespace GL
} // namespace Qor
