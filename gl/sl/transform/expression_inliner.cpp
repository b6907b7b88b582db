#include "gl/sl/transform/expression_inliner.h"
#include <algorithm>
#include <cstring>
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"
#include "gl/sl/transform/body_record.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** Whether every name an expression reads still means the same variable
or function where it would be copied to: a local there may shadow it.  A
block's map holds its names declared after the place too, so this errs on the
safe side. */
class NameMeaningCheck: private TraversingVisitor
{
private:
	const Block* scope = nullptr;
	const Iteration* header = nullptr;
	bool same = true;

public:
	bool apply(Expression& expr, const Block* s, const Iteration* h)
	{
		scope = s;
		header = h;
		same = true;
		expr.visit(*this);
		return same;
	}

private:
	using TraversingVisitor::visit;
	void visit(VariableReference& ref) override
	{
		for(const Block* b=scope; b; b=b->parent)
		{
			auto i = b->variables.find(ref.name);
			if(i==b->variables.end())
				continue;
			/* A loop's condition and increment share the body's block with
			its locals, but see only what the initializer declares. */
			if(header && b==&header->body && i->second!=header->init_statement.get())
			{
				if(i->second==ref.declaration)
				{
					same = false;
					return;
				}
				continue;
			}
			same &= (i->second==ref.declaration);
			return;
		}
	}

	void visit(FunctionCall& call) override
	{
		// A variable of the called name in scope hides the function or type.
		for(const Block* b=scope; same && b; b=b->parent)
			same = !b->variables.count(call.name);
		TraversingVisitor::visit(call);
	}
};

bool keeps_meaning(Expression& expr, const Block* scope, const Iteration* header)
{
	return NameMeaningCheck().apply(expr, scope, header);
}

bool is_inside(const Block* scope, const Block* block)
{
	for(; scope; scope=scope->parent)
		if(scope==block)
			return true;
	return false;
}

} // namespace

ExpressionInliner::ExpressionInfo*& ExpressionInliner::WholeValues::operator[](const Statement* decl)
{
	if(2*(count+1)>table.size())
		grow();
	std::size_t i = first_place(decl);
	for(; table[i].declaration; i=(i+1)&(table.size()-1))
		if(table[i].declaration==decl)
			return *table[i].slot;
	table[i].declaration = decl;
	table[i].slot = &slots.emplace_back(nullptr);
	++count;
	return *table[i].slot;
}

void ExpressionInliner::WholeValues::grow()
{
	std::vector<Entry> old(table.empty() ? 32 : 2*table.size());
	old.swap(table);
	for(const Entry& e: old)
		if(e.declaration)
		{
			std::size_t i = first_place(e.declaration);
			while(table[i].declaration)
				i = (i+1)&(table.size()-1);
			table[i] = e;
		}
}

bool ExpressionInliner::apply(Stage& stage, BodyRecord* r)
{
	record = r;
	flow = (record ? &record->definition_flow : &own_flow);
	flow->apply(stage);
	stage.content.visit(*this);

	bool any = false;
	expressions.for_each([this, &any](ExpressionInfo& info){
		if(!info.first_use || !copyable(info))
			return;
		if(info.side_effects)
		{
			any |= move_value(info);
			return;
		}
		for(ExpressionUse* u=info.first_use; u; u=u->next)
		{
			ExpressionUse& use = *u;
			if(use.blocked || !reached_only_by(use, info) || !keeps_meaning(*info.expression, use.ref_scope, use.header))
				continue;
			*use.reference = NodePtr<Expression>(static_cast<Expression*>(info.expression->clone()));
			if(use.function)
			{
				changed_functions.insert(use.function);
				changed_statements.insert(use.statement);
			}
			else
				global_changed = true;
			// A value that just received a copy is not copied again this run,
			// nor one whose expression holds it.
			for(ExpressionInfo* c=use.containing; c; c=c->outer)
				c->expression = nullptr;
			any = true;
		}
	});

	if(record)
	{
		for(auto& b: walked_bodies)
			if(!changed_functions.count(b.first))
				record->set_uncopied(*b.first, std::move(b.second));
		record->inliner_outside = std::move(outside_values);
	}
	return any;
}

bool ExpressionInliner::is_uncopied(const FunctionDeclaration& func)
{
	/* What the walk of a body leaves for the bodies after it is the values
	of the variables it names first, which carry nothing to copy; what
	comes from before it is the values outside the bodies and the effects
	of its callees. */
	const BodyRecord::Uncopied* u = record->find_uncopied(func);
	if(!u || u->n_outside!=outside_values.size() || n_outside_as_before<u->n_outside)
		return false;
	for(const FunctionDeclaration* callee: u->callees)
		if(!is_settled_callee(*callee))
			return false;
	for(Statement* decl: u->first_named)
		if(!find_whole(decl))
			add_opaque_variable(decl);
	return true;
}

bool ExpressionInliner::is_settled_callee(const FunctionDeclaration& func)
{
	auto i = settled_callees.find(&func);
	if(i!=settled_callees.end())
		return i->second;
	// Recursion is refused elsewhere; should it get here, assume a change.
	settled_callees[&func] = false;
	const BodyRecord::Uncopied* u = record->find_uncopied(func);
	bool settled = u;
	for(std::size_t j=0; (settled && j<u->callees.size()); ++j)
		settled = is_settled_callee(*u->callees[j]);
	settled_callees[&func] = settled;
	return settled;
}

ExpressionInliner::ExpressionInfo& ExpressionInliner::add_opaque_variable(Statement* decl)
{
	ExpressionInfo& info = expressions.emplace_back();
	info.target = Assignment::Target(decl);
	info.blocked = true;
	info.global = true;
	set_assignment(info);
	globals.push_back(decl);
	return info;
}

void ExpressionInliner::note_outside_value(const ExpressionInfo& info)
{
	BodyRecord::OutsideValue value;
	value.declaration = info.declaration;
	value.copyable = (info.expression && info.definition);
	value.blocked = info.blocked;
	value.trivial = info.trivial;
	value.global = info.global;
	const std::vector<BodyRecord::OutsideValue>& last = record->inliner_outside;
	std::size_t i = outside_values.size();
	if(n_outside_as_before==i && i<last.size() && last[i]==value)
		++n_outside_as_before;
	outside_values.push_back(value);
}

bool ExpressionInliner::move_value(ExpressionInfo& info)
{
	/* A copy would run the effects twice.  Only an initializer can be taken
	away whole, and only to a use that runs exactly when it did. */
	ExpressionUse& use = *info.first_use;
	VariableDeclaration* var = info.declaration;
	if(!var || var->init_expression.get()!=info.expression || use.blocked || use.conditional || use.ref_scope!=info.assign_scope)
		return false;
	if(!reached_only_by(use, info))
		return false;
	if(!keeps_meaning(*info.expression, use.ref_scope, use.header))
		return false;
	*use.reference = std::move(var->init_expression);
	info.expression = nullptr;
	if(use.function)
	{
		changed_functions.insert(use.function);
		changed_statements.insert(use.statement);
		changed_statements.insert(info.statement);
	}
	else
		global_changed = true;
	for(ExpressionInfo* c=use.containing; c; c=c->outer)
		c->expression = nullptr;
	return true;
}

bool ExpressionInliner::copyable(const ExpressionInfo& info)
{
	// Reads where other values may reach too are counted as well.
	return info.expression && info.definition && (info.trivial || info.definition->n_reads==1);
}

bool ExpressionInliner::reached_only_by(const ExpressionUse& use, const ExpressionInfo& info) const
{
	const ReachingDefinitions::Read* reaching = flow->get_read(static_cast<const VariableReference*>(use.reference->get()));
	return reaching && reaching->reached_only_by(info.definition);
}

ExpressionInliner::ExpressionInfo* ExpressionInliner::find_whole(const Statement* decl) const
{
	ExpressionInfo** slot = whole_assignments.find(decl);
	return (slot ? *slot : nullptr);
}

ExpressionInliner::ExpressionInfo** ExpressionInliner::find_whole_slot(const Statement* decl)
{
	return whole_assignments.find(decl);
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
}

void ExpressionInliner::record_write(ExpressionInfo& info, ExpressionInfo*& whole)
{
	Statement* decl = info.target.declaration;
	note_write(decl, info.global);
	// Reads earlier in a loop that see this value on the next round are the
	// analysis' to find.

	// Every write of a variable overlaps its whole.
	block_overwritten(*whole);
	// Targets sort by declaration first.
	if(!part_assignments.empty())
		for(auto i=part_assignments.lower_bound(Assignment::Target(decl)); (i!=part_assignments.end() && i->first.declaration==decl); ++i)
			if(targets_overlap(i->first, info.target))
				block_overwritten(*i->second);

	info.trivial = r_trivial;
	if(!info.target.chain_len)
	{
		if(branch_depth)
			replaced_in_branches.emplace_back(&whole, whole);
		whole = &info;
	}
	else
		part_assignments[info.target] = &info;
}

void ExpressionInliner::end_value(ExpressionInfo& value, std::size_t before)
{
	if(value.blocked)
		return;
	value.blocked = true;
	// The operands of one expression run in an order the driver chooses.
	if(expression_depth)
		for(ExpressionUse* use=value.first_use; use; use=use->next)
		{
			if(use->order>=expression_start && use->order<before)
				use->blocked = true;
			for(const auto& place: output_places)
				if(use->order>=place.first && use->order<place.second)
					use->blocked = true;
		}
}

void ExpressionInliner::end_values(std::vector<ExpressionInfo*>& values, std::size_t before)
{
	std::size_t kept = 0;
	for(ExpressionInfo* v: values)
	{
		if(std::find(value_stack.begin(), value_stack.end(), v)!=value_stack.end())
			values[kept++] = v;
		else
			end_value(*v, before);
	}
	values.resize(kept);
}

void ExpressionInliner::note_side_effects()
{
	for(ExpressionInfo* v: value_stack)
		if(!v->side_effects)
		{
			v->side_effects = true;
			effect_values.push_back(v);
		}
}

void ExpressionInliner::note_read(const Statement* decl, bool global)
{
	// A read has no operands: every use met before it may follow it.
	end_values(writers, decl, n_recorded);
	// Most reads are of globals, and few values call what is not known.
	if(global && !opaque_values.empty())
		end_values(opaque_values, n_recorded);
}

void ExpressionInliner::note_write(const Statement* decl, bool global)
{
	end_values(writers, decl, sequenced_from);
	end_values(call_readers, decl, sequenced_from);
	if(global)
		end_values(opaque_values, sequenced_from);
	if(value_stack.empty())
		return;
	std::vector<ExpressionInfo*>& list = writers[decl];
	list.insert(list.end(), value_stack.begin(), value_stack.end());
	note_side_effects();
}

void ExpressionInliner::block_overwritten(ExpressionInfo& value)
{
	value.blocked = true;
	/* Values computed from the old contents must not move past this write,
	nor those whose expressions hold such a computation. */
	for(ExpressionUse* use=value.first_use; use; use=use->next)
		for(ExpressionInfo* c=use->containing; c; c=c->outer)
		{
			end_value(*c, sequenced_from);
			block_carried_uses(*c);
		}
}

void ExpressionInliner::block_carried_uses(ExpressionInfo& value)
{
	/* A value computed before a loop keeps what it read then, so its reads
	earlier in the body see this write on the next round.  The analysis
	cannot say so: it finds which values of the copied variable reach a
	read, not whether what such a value reads was written in between. */
	const Block* body = nullptr;
	for(auto i=loop_bodies.rbegin(); (i!=loop_bodies.rend() && !is_inside(value.assign_scope, *i)); ++i)
		body = *i;
	if(!body)
		return;
	for(ExpressionUse* use=value.first_use; use; use=use->next)
		if(is_inside(use->ref_scope, body))
			use->blocked = true;
}

void ExpressionInliner::visit(Block& block)
{
	bool body = (current_function && &block==&current_function->body);
	if(body)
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
	{
		TraversingVisitor::visit(block);
		/* The increment runs after a round that reaches the end of the body
		or a continue: it ends with the body.  What reaches its reads, past a
		continue too, is the analysis' answer. */
		if(&block==iteration_body && loop_increment)
		{
			in_loop_header = true;
			visit(*loop_increment);
			in_loop_header = false;
		}
	}
}

void ExpressionInliner::visit(StructDeclaration& strct)
{
	/* A member carries no value to copy.  One without a layout, initializer
	or array size reads nothing either, so walking it finds nothing; a read
	of an interface block's member by its name then meets it as any variable
	of the stage met first.  Most structs have only such members. */
	for(const NodePtr<Statement>& s: strct.members.body)
	{
		const VariableDeclaration& member = static_cast<const VariableDeclaration&>(*s);
		if(member.layout || member.init_expression || member.array_size)
			return TraversingVisitor::visit(strct);
	}
}

void ExpressionInliner::visit(Conditional& cond)
{
	visit(cond.condition);
	std::size_t mark = replaced_in_branches.size();
	++branch_depth;
	cond.body.visit(*this);
	/* The else branch reads the values from before the if.  What follows
	the if keeps the latest values of either branch: those were ended with
	their blocks, and what reaches a read there is the analysis' answer. */
	while(replaced_in_branches.size()>mark)
	{
		*replaced_in_branches.back().first = replaced_in_branches.back().second;
		replaced_in_branches.pop_back();
	}
	cond.else_body.visit(*this);
	if(!--branch_depth)
		replaced_in_branches.clear();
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
		info = &add_opaque_variable(ref.declaration);
		if(in_walked_body)
			walked_bodies.back().second.first_named.push_back(ref.declaration);
	}
	if(access_read)
	{
		r_found_info = info;
		note_read(ref.declaration, info->global);
	}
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

void ExpressionInliner::visit_written(NodePtr<Expression>& target, bool read, std::vector<Statement*>* later)
{
	std::size_t saved_from = sequenced_from;
	sequenced_from = n_recorded;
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
	{
		if(later)
			later->push_back(var);
		else
			record_plain_write(var);
	}
	sequenced_from = saved_from;
}

void ExpressionInliner::record_plain_write(Statement* decl)
{
	ExpressionInfo** whole = find_whole_slot(decl);
	if(!whole)
	{
		// Not met in this stage yet, but what moves past the write matters.
		note_write(decl, true);
		return;
	}
	ExpressionInfo& info = expressions.emplace_back();
	info.target = Assignment::Target(decl);
	info.global = (*whole)->global;
	set_scope(info);
	bool saved_trivial = r_trivial;
	record_write(info, *whole);
	r_trivial = saved_trivial;
}

void ExpressionInliner::record_call_effects(const FunctionCall& call)
{
	if(call.constructor)
		return;
	const FunctionEffects::Effects& callee = effects.get(call);
	if(callee.opaque)
	{
		// Nothing that reads or calls anything may move past it.
		end_values(call_values, sequenced_from);
		end_values(opaque_values, sequenced_from);
		for(auto& entry: writers)
			end_values(entry.second, sequenced_from);
		for(auto& entry: call_readers)
			end_values(entry.second, sequenced_from);
		for(std::size_t i=0; i<globals.size(); ++i)
			record_plain_write(globals[i]);
	}
	for(Statement* decl: callee.reads)
		note_read(decl, true);
	// The call changes what the callee writes, so no value read from those
	// globals may move past it.
	for(Statement* decl: callee.writes)
		record_plain_write(decl);

	if(value_stack.empty())
		return;
	call_values.insert(call_values.end(), value_stack.begin(), value_stack.end());
	for(Statement* decl: callee.reads)
	{
		std::vector<ExpressionInfo*>& list = call_readers[decl];
		list.insert(list.end(), value_stack.begin(), value_stack.end());
	}
	if(callee.opaque)
		opaque_values.insert(opaque_values.end(), value_stack.begin(), value_stack.end());
	if(callee.side_effects())
		note_side_effects();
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
	bool skippable = (binary.oper && (!std::strcmp(binary.oper->token, "&&") || !std::strcmp(binary.oper->token, "||")));
	conditional_depth += skippable;
	visit(binary.right);
	conditional_depth -= skippable;
	access_read = saved_read;
	access_write = saved_write;
	r_trivial = false;
}

void ExpressionInliner::visit(Assignment& assign)
{
	std::size_t saved_from = sequenced_from;
	sequenced_from = n_recorded;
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
		else
			info->definition = flow->get_definition(&assign);
	}

	ExpressionInfo* saved_info = r_ref_info;
	r_ref_info = info;
	r_trivial = true;
	visit_value(info, assign.right);
	r_ref_info = saved_info;

	if(info)
		record_write(*info, *whole);
	r_trivial = false;
	sequenced_from = saved_from;
}

void ExpressionInliner::visit_value(ExpressionInfo* info, NodePtr<Expression>& expr)
{
	if(info)
	{
		if(!value_stack.empty())
			info->outer = value_stack.back();
		value_stack.push_back(info);
	}
	visit(expr);
	if(info)
		value_stack.pop_back();
}

void ExpressionInliner::visit(TernaryExpression& ternary)
{
	visit(ternary.condition);
	++conditional_depth;
	visit(ternary.true_expr);
	visit(ternary.false_expr);
	--conditional_depth;
	r_trivial = false;
}

void ExpressionInliner::visit(Return& ret)
{
	TraversingVisitor::visit(ret);
	// Effects may not move past a point where the function may end.
	end_values(effect_values, 0);
}

void ExpressionInliner::visit(Jump&)
{
	end_values(effect_values, 0);
}

void ExpressionInliner::visit(FunctionCall& call)
{
	const FunctionDeclaration* func = (call.constructor ? nullptr : call.declaration);
	if(in_walked_body && func && func->definition)
		walked_bodies.back().second.callees.push_back(func->definition);
	std::size_t saved_from = sequenced_from;
	sequenced_from = n_recorded;
	std::vector<std::pair<std::size_t, std::size_t>> places;
	std::vector<Statement*> copied_back;
	for(std::size_t i=0; i<call.arguments.size(); ++i)
	{
		const VariableDeclaration* param = (func && i<func->parameters.size() ? func->parameters[i].get() : nullptr);
		// An out or inout argument is written when the call returns.
		if(param && is_output_parameter(*param))
		{
			std::size_t begin = n_recorded;
			visit_written(call.arguments[i], param->interface=="inout", &copied_back);
			places.emplace_back(begin, n_recorded);
		}
		else
			visit(call.arguments[i]);
	}
	places.swap(output_places);
	record_call_effects(call);
	for(Statement* var: copied_back)
		record_plain_write(var);
	places.swap(output_places);
	r_trivial = false;
	sequenced_from = saved_from;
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
	info.declaration = &var;
	info.statement = current_statement;
	set_scope(info);

	ExpressionInfo* saved_info = r_ref_info;
	r_ref_info = &info;
	r_trivial = true;
	value_stack.push_back(&info);
	TraversingVisitor::visit(var);
	value_stack.pop_back();
	r_ref_info = saved_info;

	info.trivial = r_trivial;
	bool spec_constant = has_layout_qualifier(var.layout.get(), "constant_id");
	if(!current_block || !current_block->parent)
	{
		info.blocked = (!var.constant || spec_constant || !info.trivial);
		if(!var.constant)
		{
			// Met before only as a variable of the stage, which is listed.
			if(!find_whole(&var))
				globals.push_back(&var);
			info.global = true;
		}
	}
	else if(spec_constant)
		info.blocked = true;
	// The values of globals are never copied.
	if(!info.global)
		info.definition = flow->get_definition(&var);
	if(record && !current_function)
		note_outside_value(info);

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
	bool tracked = (record && func.definition==&func);
	if(tracked && is_uncopied(func))
		return record->count_reuse();
	if(tracked)
	{
		walked_bodies.emplace_back(&func, BodyRecord::Uncopied());
		walked_bodies.back().second.n_outside = outside_values.size();
	}
	in_walked_body = tracked;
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
	func.body.visit(*this);
	current_block = saved_block;
	current_function = nullptr;
	in_walked_body = false;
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

	NodePtr<Expression>* saved_increment = loop_increment;
	const Iteration* saved_loop = loop;
	iteration_body = &iter.body;
	loop_increment = (iter.loop_expression ? &iter.loop_expression : nullptr);
	loop = &iter;
	loop_bodies.push_back(&iter.body);
	if(iter.condition)
	{
		in_loop_header = true;
		visit(iter.condition);
		in_loop_header = false;
	}
	iter.body.visit(*this);

	loop_bodies.pop_back();
	iteration_body = saved_body;
	loop_increment = saved_increment;
	loop = saved_loop;
	current_block = saved_block;
}

void ExpressionInliner::visit(NodePtr<Expression>& expr)
{
	if(!expression_depth)
		expression_start = n_recorded;
	++expression_depth;
	r_found_info = nullptr;
	expr->visit(*this);
	--expression_depth;
	if(ExpressionInfo* info = r_found_info)
		record_use(expr, *info);
	r_found_info = nullptr;
}

void ExpressionInliner::record_use(NodePtr<Expression>& expr, ExpressionInfo& info)
{
	// Uses of values that can't be copied are still recorded: a later
	// write to the variable must block the values computed from it.
	ExpressionUse& use = uses.emplace_back();
	use.order = n_recorded++;
	use.reference = &expr;
	use.ref_scope = current_block;
	use.header = (in_loop_header ? loop : nullptr);
	use.function = current_function;
	use.statement = current_statement;
	use.containing = r_ref_info;
	use.blocked = (access_write || info.blocked);
	use.conditional = (conditional_depth>0);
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
}

} // namespace SL
} // namespace GL
} // namespace Qor
