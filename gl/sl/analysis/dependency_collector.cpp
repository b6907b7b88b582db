/*
 * Gathers what a node depends on by following its variable references, function calls and types
 * into their declarations and on from there. The visits insert into the shared dependencies set
 * and take hands it over.
 */
#include "gl/sl/analysis/reflect.h"

namespace Qor {
namespace GL {
namespace SL {

void DependencyCollector::collect(Node& node)
{
	node.visit(*this);
}

std::set<Node*> DependencyCollector::apply(Node& node)
{
	collect(node);
	return take();
}

void DependencyCollector::visit(VariableReference& ref)
{
	VariableDeclaration* decl = ref.declaration;
	if(decl && !visited_variables.count(decl))
	{
		dependencies.insert(decl);
		decl->visit(*this);
	}
}

void DependencyCollector::visit(FunctionCall& call)
{
	if(call.declaration)
	{
		dependencies.insert(call.declaration);
		if(call.declaration->definition)
			call.declaration->definition->visit(*this);
	}
	TraversingVisitor::visit(call);
}

void DependencyCollector::visit(VariableDeclaration& var)
{
	// Marked before the traversal, so that a reference met while walking this variable does not
	// enter it again.
	visited_variables.insert(&var);
	// A type already collected was walked then.
	if(var.type_declaration && dependencies.insert(var.type_declaration).second)
		var.type_declaration->visit(*this);
	TraversingVisitor::visit(var);
}

void DependencyCollector::visit(FunctionDeclaration& func)
{
	// Entering a function once ends the walk on recursion.
	if(visited_functions.insert(&func).second)
		TraversingVisitor::visit(func);
}

} // namespace SL
} // namespace GL
} // namespace Qor
