#include "gl/sl/transform/aggregate_dismantler.h"
#include <cstring>
#include <typeinfo>
#include "core/format.h"
#include "gl/sl/fresh_names.h"
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** The chain index of a selector that is not known. */
const unsigned unknown_index = 63;

/* These run on every expression, so they compare exact types instead of
casting: no node type derives from the ones asked for, and an assignment, the
only kind of binary expression that does, is never a subscript. */
bool is_subscript(const Expression* expr)
{
	if(!expr || typeid(*expr)!=typeid(BinaryExpression))
		return false;
	auto* binary = static_cast<const BinaryExpression*>(expr);
	return binary->oper && !std::strcmp(binary->oper->token, "[");
}

/** Whether an expression continues an access chain towards its variable. */
bool is_chain_link(const Expression* expr)
{
	if(!expr)
		return false;
	const std::type_info& type = typeid(*expr);
	return type==typeid(VariableReference) || type==typeid(MemberAccess) || is_subscript(expr);
}

/** A literal index, or the unknown index when it is not a literal or lies
outside what a chain can hold. */
unsigned get_literal_index(const Expression* expr)
{
	auto* literal = dynamic_cast<const Literal*>(expr);
	if(!literal)
		return unknown_index;
	if(literal->value.check_type<int>())
	{
		int value = literal->value.value<int>();
		return (value>=0 && value<static_cast<int>(unknown_index) ? value : unknown_index);
	}
	if(literal->value.check_type<unsigned>())
		return std::min(literal->value.value<unsigned>(), unknown_index);
	return unknown_index;
}

} // namespace

bool AggregateDismantler::apply(Stage& stage)
{
	stage.content.visit(*this);

	// A part's name must not capture a local or parameter anywhere else.
	FreshNames names(stage);
	bool any = false;
	for(AggregateInfo* i: order)
	{
		AggregateInfo& info = *i;
		if(info.referenced || !info.members_referenced || info.members.empty())
			continue;

		VariableDeclaration& aggregate = *info.declaration;
		for(AggregateMember& member: info.members)
		{
			std::string name = names.get(member.declaration ? format("%s_%s", aggregate.name, member.declaration->name) :
				format("%s_%d", aggregate.name, member.index));

			auto* var = new VariableDeclaration;
			var->source = aggregate.source;
			var->line = aggregate.line;
			var->name = name;
			var->type = (member.declaration ? member.declaration->type : aggregate.type);
			var->precision = (member.declaration ? member.declaration->precision : aggregate.precision);
			// The parts of a constant are constants that later ones may read.
			var->constant = aggregate.constant;
			// Moved, not copied: each argument runs once, in the members' order.
			if(member.initializer)
				var->init_expression = std::move(*member.initializer);
			info.decl_scope->body.insert(info.insert_point, NodePtr<Statement>(var));

			for(NodePtr<Expression>* slot: member.references)
			{
				auto* ref = new VariableReference;
				ref->source = 0;
				ref->line = 1;
				ref->name = name;
				*slot = NodePtr<Expression>(ref);
			}
		}
		aggregate.init_expression = nullptr;
		any = true;
	}
	return any;
}

bool AggregateDismantler::is_splittable(const StructDeclaration& strct)
{
	// Only a member's type name is carried to its variable.
	for(const NodePtr<Statement>& s: strct.members.body)
	{
		auto* member = dynamic_cast<const VariableDeclaration*>(s.get());
		if(!member || member->array || member->array_size)
			return false;
	}
	return true;
}

void AggregateDismantler::visit(Block& block)
{
	if(&block!=current_block)
		enter(block);
	Block* saved_block = current_block;
	NodeList<Statement>::iterator saved_point = insert_point;
	bool saved_has = has_insert_point;
	current_block = &block;
	for(auto i=block.body.begin(); i!=block.body.end(); ++i)
	{
		insert_point = i;
		has_insert_point = true;
		(*i)->visit(*this);
	}
	current_block = saved_block;
	insert_point = saved_point;
	has_insert_point = saved_has;
}

void AggregateDismantler::visit(VariableReference& ref)
{
	if(composite)
		r_reference = Assignment::Target(ref.declaration);
	else if(ref.declaration)
	{
		auto i = aggregates.find(ref.declaration);
		if(i!=aggregates.end())
			i->second.referenced = true;
	}
}

void AggregateDismantler::find_aggregate()
{
	r_aggregate_ref = nullptr;
	if(r_reference.chain_len!=1)
		return;
	auto i = aggregates.find(static_cast<VariableDeclaration*>(r_reference.declaration));
	if(i!=aggregates.end())
		r_aggregate_ref = &i->second;
}

void AggregateDismantler::visit(MemberAccess& access)
{
	bool outer = composite;
	if(!outer)
		r_reference = Assignment::Target();
	composite = true;
	visit(access.left);
	composite = outer;
	unsigned index = (access.index>=0 ? std::min<unsigned>(access.index, unknown_index) : unknown_index);
	r_reference.add_to_chain(Assignment::Target::MEMBER, index);
	find_aggregate();
}

void AggregateDismantler::visit(BinaryExpression& binary)
{
	if(!is_subscript(&binary))
	{
		bool saved = composite;
		composite = false;
		TraversingVisitor::visit(binary);
		composite = saved;
		return;
	}

	bool outer = composite;
	if(!outer)
		r_reference = Assignment::Target();
	composite = true;
	visit(binary.left);
	Assignment::Target chain = r_reference;
	composite = false;
	visit(binary.right);
	composite = outer;
	r_reference = chain;
	r_reference.add_to_chain(Assignment::Target::ARRAY, get_literal_index(binary.right.get()));
	find_aggregate();
}

void AggregateDismantler::visit(StructDeclaration&)
{ }

void AggregateDismantler::visit(VariableDeclaration& var)
{
	TraversingVisitor::visit(var);
	if(!var.interface.empty())
		return;
	// Only a statement of a block has a place for the member variables; a
	// loop's init statement does not.
	if(!has_insert_point || insert_point->get()!=&var)
		return;

	AggregateInfo info;
	info.declaration = &var;
	info.decl_scope = current_block;
	info.insert_point = insert_point;

	if(auto* strct = dynamic_cast<StructDeclaration*>(var.type_declaration))
	{
		auto* ctor = dynamic_cast<FunctionCall*>(var.init_expression.get());
		if((var.init_expression && !(ctor && ctor->constructor)) || !is_splittable(*strct))
			return;
		if(ctor && ctor->arguments.size()!=strct->members.body.size())
			return;
		unsigned index = 0;
		for(NodePtr<Statement>& s: strct->members.body)
		{
			AggregateMember& member = info.members.emplace_back();
			member.declaration = static_cast<VariableDeclaration*>(s.get());
			member.index = index;
			if(ctor)
				member.initializer = &ctor->arguments[index];
			++index;
		}
	}
	else if(auto* literal = dynamic_cast<Literal*>(var.array_size.get()))
	{
		// An initializer's values would not reach the elements.
		if(var.init_expression || !literal->value.check_type<int>())
			return;
		int size = literal->value.value<int>();
		for(int i=0; i<size; ++i)
			info.members.emplace_back().index = i;
	}
	else
		return;

	AggregateInfo& entry = aggregates[&var];
	entry = std::move(info);
	order.push_back(&entry);
}

void AggregateDismantler::visit(FunctionDeclaration& func)
{
	// Parameters are never split.
	func.body.visit(*this);
}

void AggregateDismantler::visit(NodePtr<Expression>& expr)
{
	/* Expressions declare nothing, so while no candidate has been declared
	they can reach none.  Most stages have none at all. */
	if(aggregates.empty())
		return;

	bool link = is_chain_link(expr.get());
	bool saved = composite;
	if(!link)
		composite = false;

	r_aggregate_ref = nullptr;
	expr->visit(*this);
	if(!link)
	{
		composite = saved;
		r_reference = Assignment::Target();
		r_aggregate_ref = nullptr;
	}

	if(AggregateInfo* info = r_aggregate_ref)
	{
		unsigned index = r_reference.chain[0]&unknown_index;
		if(index==unknown_index || index>=info->members.size())
			info->referenced = true;
		else
		{
			info->members[index].references.push_back(&expr);
			info->members_referenced = true;
		}
	}
	r_aggregate_ref = nullptr;
}

} // namespace SL
} // namespace GL
} // namespace Qor
