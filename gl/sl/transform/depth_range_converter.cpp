/*
 * Adds gl_Position.z = gl_Position.z*2.0 - gl_Position.w for targets other than Vulkan. Stages are
 * walked from the last one back until one leaves conversion_done set. The expression visits pass
 * flags upward: the type of a reference lets visit(MemberAccess) recognize the position, which
 * lets visit(Swizzle) recognize its z. The block and function visits read these flags to place the
 * conversion.
 */
#include "gl/sl/transform/depth_range_converter.h"
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

NodePtr<Expression> position_member(const std::string& member)
{
	// New nodes are made on each call, because a NodePtr owns its node and the conversion needs z
	// twice.
	NodePtr<VariableReference> ref(new VariableReference);
	ref->name = "gl_Position";
	NodePtr<MemberAccess> access(new MemberAccess);
	access->oper = &Operator::get_operator(".", Operator::POSTFIX);
	access->left = std::move(ref);
	access->member = member;
	return std::move(access);
}

NodePtr<Expression> binary(const std::string& token, NodePtr<Expression> left, NodePtr<Expression> right)
{
	NodePtr<BinaryExpression> expr(new BinaryExpression);
	expr->oper = &Operator::get_operator(token, Operator::BINARY);
	expr->left = std::move(left);
	expr->right = std::move(right);
	return std::move(expr);
}

} // namespace

void DepthRangeConverter::apply(Module& module, const Features& features)
{
	if(features.target_api==VULKAN || module.stages.empty())
		return;
	for(Stage* stage=&module.stages.back(); stage; stage=stage->previous)
	{
		stage->content.visit(*this);
		if(conversion_done)
			break;
	}
}

NodePtr<Statement> DepthRangeConverter::create_conversion()
{
	NodePtr<Literal> two(new Literal);
	two->token = "2.0";
	two->value = 2.0f;

	NodePtr<Assignment> assign(new Assignment);
	assign->oper = &Operator::get_operator("=", Operator::BINARY);
	assign->left = position_member("z");
	// With w=1, z=0 becomes -1, z=0.5 becomes 0 and z=1 stays 1.
	assign->right = binary("-", binary("*", position_member("z"), std::move(two)), position_member("w"));

	NodePtr<ExpressionStatement> statement(new ExpressionStatement);
	statement->expression = std::move(assign);
	return std::move(statement);
}

void DepthRangeConverter::visit(Block& block)
{
	bool main_level = (&block==main_body);
	for(auto i=block.body.begin(); i!=block.body.end(); ++i)
	{
		emit_vertex_seen = false;
		(*i)->visit(*this);
		// For an EmitVertex in a nested block, the visit of that block has already set
		// conversion_done, so nothing is added a second time here.
		if(emit_vertex_seen && !conversion_done)
		{
			block.body.insert(i, create_conversion());
			conversion_done = true;
		}
		/* A return leaves main without reaching its end, where the
		conversion would otherwise go.  Only a return in main's own body
		ends every path. */
		else if(in_main && position_assigned && !conversion_done && dynamic_cast<Return*>(i->get()))
		{
			block.body.insert(i, create_conversion());
			// After a nested return, as in if(c) return;, the path that goes on still needs its
			// own conversion, so the flag stays clear.
			if(main_level)
				conversion_done = true;
		}
	}
}

void DepthRangeConverter::visit(Assignment& assign)
{
	bool saved = in_assignment_target;
	in_assignment_target = true;
	visit(assign.left);
	// Restored first, so that reading the position on the right side does not count as writing it.
	in_assignment_target = saved;
	visit(assign.right);
}

void DepthRangeConverter::visit(VariableReference& var)
{
	const StructDeclaration* strct = dynamic_cast<const StructDeclaration*>(var.type);
	per_vertex_ref = (strct && strct->block_name=="gl_PerVertex");
}

void DepthRangeConverter::visit(MemberAccess& access)
{
	per_vertex_ref = false;
	visit(access.left);
	if(per_vertex_ref && access.member=="gl_Position")
	{
		position_ref = true;
		if(in_assignment_target)
		{
			position_assigned = true;
			// A new position makes an earlier conversion stale, so the next emit or return needs
			// another.
			conversion_done = false;
		}
	}
	else
		position_ref = false;
}

void DepthRangeConverter::visit(Swizzle& swizzle)
{
	position_ref = false;
	// Must come before the test: visit(MemberAccess) sets position_ref and clears conversion_done,
	// which a write to component 2, the z, then sets again.
	visit(swizzle.left);
	// A shader that writes the depth itself after the position is left alone.
	if(in_assignment_target && position_ref && swizzle.count==1 && swizzle.components[0]==2)
		conversion_done = true;
}

void DepthRangeConverter::visit(FunctionCall& call)
{
	if(call.name=="EmitVertex")
		emit_vertex_seen = true;
}

void DepthRangeConverter::visit(FunctionDeclaration& func)
{
	// position_assigned is not reset along with it, so a write in a function walked earlier still
	// counts in main.
	conversion_done = false;
	bool main = (func.definition==&func && func.name=="main");
	bool saved_in_main = in_main;
	Block* saved_body = main_body;
	in_main = main;
	main_body = (main ? &func.body : nullptr);
	TraversingVisitor::visit(func);
	in_main = saved_in_main;
	main_body = saved_body;

	bool ends_in_return = (!func.body.body.empty() && dynamic_cast<Return*>(func.body.body.back().get()));
	// A return at the end of main was handled by visit(Block); a statement appended after it would
	// never run.
	if(main && position_assigned && !conversion_done && !ends_in_return)
	{
		func.body.body.push_back(create_conversion());
		conversion_done = true;
	}
}

} // namespace SL
} // namespace GL
} // namespace Qor
