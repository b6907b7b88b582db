#include "gl/sl/analysis/resolve.h"

namespace Qor {
namespace GL {
namespace SL {

void ResolveChanges::add(Statement& statement, bool read_elsewhere)
{
	if(read_elsewhere)
		elsewhere = true;
	else if(auto* func = dynamic_cast<FunctionDeclaration*>(&statement))
		bodies.insert(func);
}

void BlockHierarchyResolver::enter(Block& block)
{
	if(block.parent!=current_block)
		changed = true;
	block.parent = current_block;
}

void BlockHierarchyResolver::visit(FunctionDeclaration& func)
{
	if(!scope || scope->count(&func))
		TraversingVisitor::visit(func);
}

} // namespace SL
} // namespace GL
} // namespace Qor
