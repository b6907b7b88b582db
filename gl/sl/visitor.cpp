/*
 * Walks a syntax tree depth first, so that a visitor derived from it overrides only the nodes it
 * cares about and calls the base version to go on into their children. Statements are visited
 * directly, while child expressions pass through the overload taking their owning pointer. The
 * current block follows the walk and is restored when each scope ends.
 */
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** Sets a visitor's current block for one scope and restores it on the way
out, also when an exception passes. */
class BlockScope
{
private:
	Block*& current;
	Block* saved;

public:
	// The old block is copied before the assignment overwrites it through the reference.
	BlockScope(Block*& c, Block* b): current(c), saved(c) { current = b; }
	~BlockScope() { current = saved; }
	BlockScope(const BlockScope&) = delete;
	BlockScope& operator=(const BlockScope&) = delete;
};

} // namespace

void TraversingVisitor::visit(Block& block)
{
	// A function or loop has already entered its body and made it current, so the block is not
	// entered twice.
	if(&block!=current_block)
		enter(block);
	BlockScope scope(current_block, &block);
	for(NodePtr<Statement>& s: block.body)
		s->visit(*this);
}

void TraversingVisitor::visit(MemberAccess& access)
{
	visit(access.left);
}

void TraversingVisitor::visit(Swizzle& swizzle)
{
	visit(swizzle.left);
}

void TraversingVisitor::visit(UnaryExpression& unary)
{
	visit(unary.expression);
}

void TraversingVisitor::visit(BinaryExpression& binary)
{
	visit(binary.left);
	visit(binary.right);
}

void TraversingVisitor::visit(Assignment& assign)
{
	visit(assign.left);
	visit(assign.right);
}

void TraversingVisitor::visit(TernaryExpression& ternary)
{
	visit(ternary.condition);
	visit(ternary.true_expr);
	visit(ternary.false_expr);
}

void TraversingVisitor::visit(FunctionCall& call)
{
	for(NodePtr<Expression>& a: call.arguments)
		visit(a);
}

void TraversingVisitor::visit(ExpressionStatement& statement)
{
	visit(statement.expression);
}

void TraversingVisitor::visit(InterfaceLayout& layout)
{
	layout.layout.visit(*this);
}

void TraversingVisitor::visit(StructDeclaration& strct)
{
	strct.members.visit(*this);
}

void TraversingVisitor::visit(VariableDeclaration& var)
{
	if(var.layout)
		var.layout->visit(*this);
	if(var.init_expression)
		visit(var.init_expression);
	if(var.array_size)
		visit(var.array_size);
}

void TraversingVisitor::visit(FunctionDeclaration& func)
{
	enter(func.body);
	// Made current before the parameters, so that they count as belonging to the body's block.
	BlockScope scope(current_block, &func.body);
	for(NodePtr<VariableDeclaration>& p: func.parameters)
		p->visit(*this);
	func.body.visit(*this);
}

void TraversingVisitor::visit(Conditional& cond)
{
	visit(cond.condition);
	cond.body.visit(*this);
	cond.else_body.visit(*this);
}

void TraversingVisitor::visit(Iteration& iter)
{
	enter(iter.body);
	BlockScope scope(current_block, &iter.body);
	if(iter.init_statement)
		iter.init_statement->visit(*this);
	if(iter.condition)
		visit(iter.condition);
	iter.body.visit(*this);
	// Visited after the body, in the order a loop runs.
	if(iter.loop_expression)
		visit(iter.loop_expression);
}

void TraversingVisitor::visit(Passthrough& pass)
{
	if(pass.subscript)
		visit(pass.subscript);
}

void TraversingVisitor::visit(Return& ret)
{
	if(ret.expression)
		visit(ret.expression);
}

// One override here sees or skips every child expression. The pointer must not be null, hence the
// callers' tests of optional children.
void TraversingVisitor::visit(NodePtr<Expression>& expr)
{
	expr->visit(*this);
}

} // namespace SL
} // namespace GL
} // namespace Qor
