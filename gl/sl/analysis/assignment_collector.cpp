/*
 * Finds the declarations that a piece of syntax tree may write to. The flag in_target says whether
 * the expression being visited is written; each visit sets it for its operands and restores it
 * afterwards, and a variable reference met while it is set adds its declaration.
 */
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

std::set<Node*> AssignmentCollector::apply(Node& node)
{
	node.visit(*this);
	// The result is moved out, so use a collector for one tree only.
	return std::move(assigned);
}

void AssignmentCollector::visit(VariableReference& ref)
{
	if(in_target && ref.declaration)
		assigned.insert(ref.declaration);
}

void AssignmentCollector::visit(UnaryExpression& unary)
{
	bool saved = in_target;
	in_target = is_increment(unary.oper);
	TraversingVisitor::visit(unary);
	in_target = saved;
}

void AssignmentCollector::visit(BinaryExpression& binary)
{
	TraversingVisitor::visit(binary.left);
	bool saved = in_target;
	// An index is only read: in a[i] = x, a is collected and i is not.
	in_target = false;
	TraversingVisitor::visit(binary.right);
	in_target = saved;
}

void AssignmentCollector::visit(Assignment& assign)
{
	bool saved = in_target;
	in_target = true;
	TraversingVisitor::visit(assign.left);
	in_target = saved;
	TraversingVisitor::visit(assign.right);
}

void AssignmentCollector::visit(FunctionCall& call)
{
	bool saved = in_target;
	FunctionDeclaration* callee = (call.constructor ? nullptr : call.declaration);
	for(std::size_t i=0; i<call.arguments.size(); ++i)
	{
		// Constructors, unresolved calls and surplus arguments have no parameter, so their
		// arguments count as read.
		const VariableDeclaration* param = (callee && i<callee->parameters.size() ? callee->parameters[i].get() : nullptr);
		in_target = (param && is_output_parameter(*param));
		TraversingVisitor::visit(call.arguments[i]);
	}
	in_target = saved;
}

} // namespace SL
} // namespace GL
} // namespace Qor
