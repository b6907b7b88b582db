#include "gl/sl/transform/inlineable_function_locator.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

bool is_opaque_parameter(const VariableDeclaration& param)
{
	return as_image_type(param.type_declaration)!=nullptr;
}

}

void InlineableFunctionLocator::count_call(FunctionDeclaration* def)
{
	unsigned count = ++refcounts[def];
	if((count>1 && def->source!=-1) || def==current_function)
		inlineable.erase(def);
}

void InlineableFunctionLocator::disqualify()
{
	inlineable.erase(current_function);
	if(r_calls)
		r_calls->disqualified = true;
}

void InlineableFunctionLocator::visit(FunctionCall& call)
{
	FunctionDeclaration* def = (call.declaration ? call.declaration->definition : nullptr);
	if(def)
	{
		count_call(def);
		if(r_calls)
		{
			r_calls->callees.push_back(def);
			r_calls->statements.push_back(top_statement);
		}
	}
	TraversingVisitor::visit(call);
}

const BodyRecord::Calls* InlineableFunctionLocator::find_calls(const FunctionDeclaration& func) const
{
	if(record)
		return record->find_calls(func);
	auto i = found_calls.find(&func);
	return (i!=found_calls.end() ? &i->second : nullptr);
}

void InlineableFunctionLocator::visit(Block& block)
{
	if(!current_function || &block!=&current_function->body)
		return TraversingVisitor::visit(block);

	if(&block!=current_block)
		enter(block);
	Block* saved_block = current_block;
	current_block = &block;
	std::size_t next_part = 0;
	for(const NodePtr<Statement>& s: block.body)
		search_statement(*s, next_part);
	top_statement = nullptr;
	current_block = saved_block;
}

void InlineableFunctionLocator::search_statement(Statement& statement, std::size_t& next_part)
{
	const std::vector<BodyRecord::Calls::Part>& last = last_calls.parts;
	// Kept statements keep their order.
	std::size_t k = next_part;
	if(!changed_statements.count(&statement))
		while(k<last.size() && last[k].statement!=&statement)
			++k;
	else
		k = last.size();

	BodyRecord::Calls::Part part;
	part.statement = &statement;
	part.first_call = (r_calls ? r_calls->callees.size() : 0);
	if(k<last.size())
	{
		next_part = k+1;
		part.n_calls = last[k].n_calls;
		part.returns = last[k].returns;
		part.disqualifies = last[k].disqualifies;
		for(std::size_t j=0; j<part.n_calls; ++j)
		{
			FunctionDeclaration* callee = last_calls.callees[last[k].first_call+j];
			count_call(callee);
			r_calls->callees.push_back(callee);
			r_calls->statements.push_back(&statement);
		}
		// A return after another one, as the walk would find.
		if(part.disqualifies || (part.returns && return_count))
			disqualify();
		return_count += part.returns;
	}
	else
	{
		top_statement = &statement;
		statement_returns = return_count;
		statement_disqualifies = false;
		statement.visit(*this);
		part.n_calls = (r_calls ? r_calls->callees.size()-part.first_call : 0);
		part.returns = return_count-statement_returns;
		part.disqualifies = statement_disqualifies;
	}
	if(r_calls)
		r_calls->parts.push_back(part);
}

void InlineableFunctionLocator::visit(FunctionDeclaration& func)
{
	FunctionDeclaration* def = func.definition;
	/* Most declarations of a stage are built-in ones never defined: they
	offer nothing to copy and hold no calls. */
	if(!def && is_bare_prototype(func))
		return;

	/* A copy has no way to write a value back to the argument, nor to hold
	a sampler or an image: GLSL takes no local of their types, and an image
	of a format gets a copy of the function of its own instead. */
	bool writes_back = false;
	for(const NodePtr<VariableDeclaration>& p: func.parameters)
		if(is_output_parameter(*p) || is_opaque_parameter(*p))
			writes_back = true;

	auto i = refcounts.find(def);
	unsigned count = (i!=refcounts.end() ? i->second : 0);
	if(def && (count<=1 || func.source==-1) && !writes_back)
		inlineable.insert(def);

	FunctionDeclaration* saved_function = current_function;
	unsigned saved_count = return_count;
	current_function = &func;
	return_count = 0;
	const BodyRecord::Calls* known = (record ? record->find_calls(func) : nullptr);
	if(known)
	{
		// The body is unchanged since it was searched: replay what it held.
		record->count_reuse();
		for(FunctionDeclaration* callee: known->callees)
			count_call(callee);
		if(known->disqualified)
			inlineable.erase(&func);
	}
	else if(!is_bare_prototype(func))
	{
		BodyRecord::Calls* saved_calls = r_calls;
		r_calls = (record ? &record->start_calls(func, &last_calls) : &found_calls[&func]);
		changed_statements.clear();
		changed_statements.insert(last_calls.changed_statements.begin(), last_calls.changed_statements.end());
		r_calls->parts.reserve(last_calls.parts.size());
		r_calls->callees.reserve(last_calls.callees.size());
		r_calls->statements.reserve(last_calls.statements.size());
		TraversingVisitor::visit(func);
		// Code after the return would run once copied into the caller.
		if(return_count>0 && !dynamic_cast<Return*>(func.body.body.back().get()))
			disqualify();
		r_calls = saved_calls;
		last_calls = BodyRecord::Calls();
	}
	current_function = saved_function;
	return_count = saved_count;
}

void InlineableFunctionLocator::visit(Conditional& cond)
{
	TraversingVisitor::visit(cond);
	disqualify();
	statement_disqualifies = true;
}

void InlineableFunctionLocator::visit(Iteration& iter)
{
	TraversingVisitor::visit(iter);
	disqualify();
	statement_disqualifies = true;
}

void InlineableFunctionLocator::visit(Return& ret)
{
	TraversingVisitor::visit(ret);
	// A return without a value would end the caller instead.
	if(return_count>=1 || !ret.expression)
		disqualify();
	if(return_count>statement_returns || !ret.expression)
		statement_disqualifies = true;
	++return_count;
}

} // namespace SL
} // namespace GL
} // namespace Qor
