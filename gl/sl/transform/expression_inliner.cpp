#include "gl/sl/transform/expression_inliner.h"
#include <cstring>
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** The variable at the root of an access chain such as a.b[i].xy, or null. */
VariableDeclaration* get_root_variable(Expression* expr)
{
	while(expr)
	{
		if(auto* ref = dynamic_cast<VariableReference*>(expr))
			return ref->declaration;
		else if(auto* member = dynamic_cast<MemberAccess*>(expr))
			expr = member->left.get();
		else if(auto* swizzle = dynamic_cast<Swizzle*>(expr))
			expr = swizzle->left.get();
		else if(auto* binary = dynamic_cast<BinaryExpression*>(expr); binary && binary->oper && !std::strcmp(binary->oper->token, "["))
			expr = binary->left.get();
		else
			return nullptr;
	}
	return nullptr;
}

bool is_increment(const Operator* oper)
{
	return oper && (!std::strcmp(oper->token, "++") || !std::strcmp(oper->token, "--"));
}

/** Most parameters have no qualifier or "in"; the lengths tell them apart
without comparing. */
bool is_written_parameter(const std::string& iface)
{
	return (iface.size()==3 && iface=="out") || (iface.size()==5 && iface=="inout");
}

} // namespace

bool ExpressionInliner::apply(Stage& stage)
{
	stage.content.visit(*this);

	bool any = false;
	expressions.for_each([this, &any](ExpressionInfo& info){
		if(!info.expression || (!info.trivial && info.n_uses!=1))
			return;
		for(ExpressionUse* u=info.first_use; u; u=u->next)
		{
			ExpressionUse& use = *u;
			if(use.blocked)
				continue;
			*use.reference = NodePtr<Expression>(static_cast<Expression*>(info.expression->clone()));
			if(use.function)
			{
				changed_functions.insert(use.function);
				changed_statements.insert(use.statement);
			}
			else
				global_changed = true;
			// A value that just received a copy is not copied again this run.
			if(use.containing)
				use.containing->expression = nullptr;
			any = true;
		}
	});
	return any;
}

ExpressionInliner::ExpressionInfo* ExpressionInliner::find_whole(const Statement* decl) const
{
	auto i = whole_assignments.find(decl);
	return (i!=whole_assignments.end() ? i->second : nullptr);
}

ExpressionInliner::ExpressionInfo** ExpressionInliner::find_whole_slot(const Statement* decl)
{
	auto i = whole_assignments.find(decl);
	return (i!=whole_assignments.end() ? &i->second : nullptr);
}

void ExpressionInliner::set_assignment(ExpressionInfo& info)
{
	if(!info.target.chain_len)
		whole_assignments[info.target.declaration] = &info;
	else
		part_assignments[info.target] = &info;
}

void ExpressionInliner::set_scope(ExpressionInfo& info)
{
	info.assign_scope = current_block;
	scoped_expressions.emplace_back(current_block, &info);
}

bool ExpressionInliner::is_inside_loop_body(const Block* scope) const
{
	for(; scope; scope=scope->parent)
		if(scope==iteration_body)
			return true;
	return false;
}

void ExpressionInliner::record_write(ExpressionInfo& info, ExpressionInfo*& whole)
{
	Statement* decl = info.target.declaration;
	if(current_written && info.global)
		current_written->insert(decl);
	if(iteration_body)
	{
		// Reads earlier in the loop see this value on the next round.
		for(ExpressionUse* use=whole->first_use; use; use=use->next)
			if(!use->blocked && is_inside_loop_body(use->ref_scope))
				use->blocked = true;
	}

	block_overlapped(Assignment::Target(decl), *whole, info.target);
	// Targets sort by declaration first.
	for(auto i=part_assignments.lower_bound(Assignment::Target(decl)); (i!=part_assignments.end() && i->first.declaration==decl); ++i)
		block_overlapped(i->first, *i->second, info.target);

	info.trivial = r_trivial;
	if(!info.target.chain_len)
		whole = &info;
	else
		part_assignments[info.target] = &info;
}

void ExpressionInliner::block_overlapped(const Assignment::Target& earlier, ExpressionInfo& value, const Assignment::Target& written)
{
	if(!targets_overlap(earlier, written))
		return;
	value.blocked = true;
	// Values computed from the old contents must not move past this write.
	for(ExpressionUse* use=value.first_use; use; use=use->next)
		if(use->containing)
			use->containing->blocked = true;
}

void ExpressionInliner::visit(Block& block)
{
	/* Parameters and loop initializers are assigned in the block just before
	it is entered.  Whatever inner blocks left on the stack was assigned after
	they ended (a loop's own expression) and is never ended. */
	std::size_t mark = scoped_expressions.size();
	while(mark>0 && scoped_expressions[mark-1].first==&block)
		--mark;
	if(current_function && &block==&current_function->body)
	{
		// Which statement of the body each use is in.
		Block* saved = current_block;
		current_block = &block;
		for(NodePtr<Statement>& s: block.body)
		{
			current_statement = s.get();
			s->visit(*this);
		}
		current_statement = nullptr;
		current_block = saved;
	}
	else
		TraversingVisitor::visit(block);
	// An assignment inside a finished block, such as a branch, may not have happened.
	for(std::size_t i=mark; i<scoped_expressions.size(); ++i)
		if(scoped_expressions[i].first==&block)
			scoped_expressions[i].second->blocked = true;
	scoped_expressions.resize(mark);
}

void ExpressionInliner::visit(VariableReference& ref)
{
	if(!ref.declaration)
		return;
	ExpressionInfo* info = find_whole(ref.declaration);
	if(!info)
	{
		// Interface variables such as buffer members carry no value to copy,
		// but values read from them must not move past writes to them.
		info = &expressions.emplace_back();
		info->target = Assignment::Target(ref.declaration);
		info->blocked = true;
		info->global = true;
		set_assignment(*info);
		globals.insert(ref.declaration);
	}
	if(access_read)
		r_found_info = info;
}

void ExpressionInliner::visit(MemberAccess& access)
{
	TraversingVisitor::visit(access);
	r_trivial = false;
}

void ExpressionInliner::visit(Swizzle& swizzle)
{
	TraversingVisitor::visit(swizzle);
	r_trivial = false;
}

void ExpressionInliner::visit_written(NodePtr<Expression>& target, bool read)
{
	bool saved_read = access_read;
	bool saved_write = access_write;
	access_read = read;
	access_write = true;
	visit(target);
	access_read = saved_read;
	access_write = saved_write;

	// Writes that are not assignments (increments, out arguments) carry no
	// value, but still end every earlier one.
	if(VariableDeclaration* var = get_root_variable(target.get()))
		record_plain_write(var);
}

void ExpressionInliner::record_plain_write(Statement* decl)
{
	ExpressionInfo** whole = find_whole_slot(decl);
	if(!whole)
		return;
	ExpressionInfo& info = expressions.emplace_back();
	info.target = Assignment::Target(decl);
	info.global = (*whole)->global;
	set_scope(info);
	bool saved_trivial = r_trivial;
	record_write(info, *whole);
	r_trivial = saved_trivial;
}

void ExpressionInliner::record_call_writes(const FunctionCall& call)
{
	if(call.constructor || !call.declaration || !call.declaration->definition)
		return;
	// The call changes what the callee writes, so no value read from those
	// globals may move past it.  A function defined further down is not
	// known yet and may write any of them.
	auto i = written_globals.find(call.declaration->definition);
	const std::set<Statement*>& written = (i!=written_globals.end() ? i->second : globals);
	for(Statement* decl: written)
		record_plain_write(decl);
}

void ExpressionInliner::visit(UnaryExpression& unary)
{
	if(is_increment(unary.oper))
		visit_written(unary.expression, true);
	else
		TraversingVisitor::visit(unary);
	r_trivial = false;
}

void ExpressionInliner::visit(BinaryExpression& binary)
{
	visit(binary.left);
	bool saved_read = access_read;
	bool saved_write = access_write;
	access_read = true;
	access_write = false;
	visit(binary.right);
	access_read = saved_read;
	access_write = saved_write;
	r_trivial = false;
}

void ExpressionInliner::visit(Assignment& assign)
{
	bool saved_read = access_read;
	bool saved_write = access_write;
	access_write = true;
	access_read = (assign.oper && std::strcmp(assign.oper->token, "="));
	visit(assign.left);
	access_read = saved_read;
	access_write = saved_write;

	ExpressionInfo* info = nullptr;
	ExpressionInfo** whole = (assign.target.declaration ? find_whole_slot(assign.target.declaration) : nullptr);
	if(whole)
	{
		info = &expressions.emplace_back();
		info->target = assign.target;
		info->global = (*whole)->global;
		if(!assign.self_referencing)
			info->expression = assign.right.get();
		set_scope(*info);
		// A called function may change a global before the read.
		if(info->global)
			info->blocked = true;
	}

	ExpressionInfo* saved_info = r_ref_info;
	r_ref_info = info;
	r_trivial = true;
	visit(assign.right);
	r_ref_info = saved_info;

	if(info)
		record_write(*info, *whole);
	r_trivial = false;
}

void ExpressionInliner::visit(TernaryExpression& ternary)
{
	TraversingVisitor::visit(ternary);
	r_trivial = false;
}

void ExpressionInliner::visit(FunctionCall& call)
{
	const FunctionDeclaration* func = (call.constructor ? nullptr : call.declaration);
	for(std::size_t i=0; i<call.arguments.size(); ++i)
	{
		const std::string* iface = nullptr;
		if(func && i<func->parameters.size())
			iface = &func->parameters[i]->interface;
		// An out or inout argument is written by the call.
		if(iface && is_written_parameter(*iface))
			visit_written(call.arguments[i], *iface=="inout");
		else
			visit(call.arguments[i]);
	}
	record_call_writes(call);
	r_trivial = false;
}

void ExpressionInliner::visit(VariableDeclaration& var)
{
	// Global interfaces (uniforms, inputs, outputs) are never tracked.
	// Parameters are, without a value, so that writes to them are seen.
	if(!var.interface.empty() && !in_parameters)
	{
		ExpressionInfo* saved_info = r_ref_info;
		r_ref_info = nullptr;
		TraversingVisitor::visit(var);
		r_ref_info = saved_info;
		return;
	}

	ExpressionInfo& info = expressions.emplace_back();
	info.target = Assignment::Target(&var);
	if(!iteration_init && !in_parameters)
		info.expression = var.init_expression.get();
	set_scope(info);

	ExpressionInfo* saved_info = r_ref_info;
	r_ref_info = &info;
	r_trivial = true;
	TraversingVisitor::visit(var);
	r_ref_info = saved_info;

	info.trivial = r_trivial;
	bool spec_constant = has_layout_qualifier(var.layout.get(), "constant_id");
	if(!current_block || !current_block->parent)
	{
		info.blocked = (!var.constant || spec_constant || !info.trivial);
		if(!var.constant)
		{
			globals.insert(&var);
			info.global = true;
		}
	}
	else if(spec_constant)
		info.blocked = true;
	ExpressionInfo*& slot = whole_assignments[&var];
	if(slot)
		info.global |= slot->global;
	slot = &info;
}

void ExpressionInliner::visit(FunctionDeclaration& func)
{
	// A declaration whose parameters read nothing holds nothing to walk.
	if(func.body.body.empty() && func.definition!=&func && is_bare_prototype(func))
		return;
	enter(func.body);
	Block* saved_block = current_block;
	current_block = &func.body;
	current_function = &func;
	in_parameters = true;
	// A declaration's parameters hold nothing to copy or block, save what
	// their layouts and array sizes read.
	bool prototype = func.body.body.empty();
	for(NodePtr<VariableDeclaration>& p: func.parameters)
		if(!prototype || p->layout || p->init_expression || p->array_size)
			p->visit(*this);
	in_parameters = false;
	std::set<Statement*>* saved_written = current_written;
	std::set<Statement*> written;
	current_written = &written;
	func.body.visit(*this);
	current_written = saved_written;
	current_block = saved_block;
	current_function = nullptr;
	if(func.definition==&func)
		written_globals[&func] = std::move(written);
}

void ExpressionInliner::visit(Iteration& iter)
{
	enter(iter.body);
	Block* saved_block = current_block;
	Block* saved_body = iteration_body;
	current_block = &iter.body;

	iteration_init = true;
	if(iter.init_statement)
		iter.init_statement->visit(*this);
	iteration_init = false;

	iteration_body = &iter.body;
	if(iter.condition)
		visit(iter.condition);
	iter.body.visit(*this);
	if(iter.loop_expression)
		visit(iter.loop_expression);

	iteration_body = saved_body;
	current_block = saved_block;
}

void ExpressionInliner::visit(NodePtr<Expression>& expr)
{
	r_found_info = nullptr;
	expr->visit(*this);
	if(ExpressionInfo* info = r_found_info)
		record_use(expr, *info);
	r_found_info = nullptr;
}

void ExpressionInliner::record_use(NodePtr<Expression>& expr, ExpressionInfo& info)
{
	// Uses of values that can't be copied are still recorded: a later
	// write to the variable must block the values computed from it.
	ExpressionUse& use = uses.emplace_back();
	use.reference = &expr;
	use.ref_scope = current_block;
	use.function = current_function;
	use.statement = current_statement;
	use.containing = r_ref_info;
	use.blocked = (access_write || info.blocked);
	if(iteration_body && !info.trivial && !use.blocked)
	{
		// A non-trivial value computed before the loop is not recomputed in it.
		for(const Block* b=iteration_body->parent; b; b=b->parent)
			if(b==info.assign_scope)
				use.blocked = true;
	}
	if(info.last_use)
		info.last_use->next = &use;
	else
		info.first_use = &use;
	info.last_use = &use;
	++info.n_uses;
}

} // namespace SL
} // namespace GL
} // namespace Qor
