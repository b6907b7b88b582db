#include "gl/sl/transform/function_inliner.h"
#include <algorithm>
#include <cstring>
#include <iterator>
#include <typeinfo>
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"
#include "gl/sl/transform/inline_content_injector.h"
#include "gl/sl/transform/inlineable_function_locator.h"

namespace Qor {
namespace GL {
namespace SL {

bool FunctionInliner::apply(Stage& s, const Features& features, BodyRecord* record)
{
	stage = &s;
	FreshNames fresh(s);
	names = &fresh;
	array_copies.set_target(s, features);
	effects = std::make_unique<FunctionEffects>();
	InlineableFunctionLocator found;
	found.record = record;
	s.content.visit(found);
	inlineable_functions = std::move(found.inlineable);
	r_any_inlined = false;
	// Without a called candidate the walk could change nothing.
	if(std::any_of(inlineable_functions.begin(), inlineable_functions.end(),
		[&found](FunctionDeclaration* f){ return found.is_called(f); }))
	{
		/* Only a body receives a copy, so the walk goes straight to them.  No
		class derives from function declarations: comparing types is enough. */
		locator = &found;
		for(NodePtr<Statement>& st: s.content.body)
			if(typeid(*st)==typeid(FunctionDeclaration))
			{
				auto& func = static_cast<FunctionDeclaration&>(*st);
				if(!func.body.body.empty() || !is_bare_prototype(func))
					visit(func);
			}
		locator = nullptr;
	}
	names = nullptr;
	if(record)
		settled_statements = &record->inliner_settled;
	find_settled_statements();
	return r_any_inlined;
}

void FunctionInliner::find_settled_statements()
{
	/* Most entries stay from run to run.  One not kept may name a deleted
	statement, whose address a new one may take, so it goes: when the kept
	and the touched entries do not account for all the last ones, the set is
	filled anew. */
	StatementSet& set = settled_statements->set;
	std::size_t n_last = set.size();
	std::size_t n_kept = 0;
	for(const FunctionDeclaration* func: changed_functions)
		for(const NodePtr<Statement>& st: func->body.body)
			if(!touched_statements.count(st.get()))
				n_kept += !set.insert(st.get()).second;
	for(const Statement* st: touched_statements)
		n_kept += set.erase(st);
	if(n_kept==n_last)
		return;

	set.clear();
	for(const FunctionDeclaration* func: changed_functions)
		for(const NodePtr<Statement>& st: func->body.body)
			if(!touched_statements.count(st.get()))
				set.insert(st.get());
}

bool FunctionInliner::can_copy_arguments(const FunctionCall& call, const FunctionDeclaration& def) const
{
	for(std::size_t i=0; (i<def.parameters.size() && i<call.arguments.size()); ++i)
	{
		const VariableDeclaration& param = *def.parameters[i];
		if(array_copies.copies_in_pieces(param.type_declaration, (param.array ? param.array_size.get() : nullptr))
			&& !Detail::is_plain_place(*call.arguments[i]))
			return false;
	}
	return true;
}

bool FunctionInliner::can_copy_result(FunctionDeclaration& def)
{
	if(!array_copies.copies_in_pieces(def.return_type_declaration, nullptr) || def.body.body.empty())
		return true;
	// An inlineable function returns a value only at its end.
	auto* ret = dynamic_cast<Return*>(def.body.body.back().get());
	return !ret || !ret->expression || !effects->has_side_effects(*ret->expression);
}

void FunctionInliner::visit(FunctionDeclaration& func)
{
	current_function = &func;
	/* Candidates only ever leave the set, so a body that called none when
	they were found has nothing to inline, and neither has a top statement
	that called none. */
	const BodyRecord::Calls* calls = (is_bare_prototype(func) ? nullptr : locator->find_calls(func));
	if(calls && locator->record)
		locator->record->count_reuse();
	bool any = false;
	candidate_statements.clear();
	next_candidate = 0;
	for(std::size_t i=0; (calls && i<calls->callees.size()); ++i)
		if(inlineable_functions.count(calls->callees[i]))
		{
			any = true;
			const Statement* st = calls->statements[i];
			if(st && (candidate_statements.empty() || candidate_statements.back()!=st))
				candidate_statements.push_back(st);
		}
	if(any)
		TraversingVisitor::visit(func);
	current_function = nullptr;
	r_inlined_here = false;
}

void FunctionInliner::visit(Block& block)
{
	if(&block!=current_block)
		enter(block);
	Block* saved_block = current_block;
	NodeList<Statement>::iterator saved_point = insert_point;
	current_block = &block;
	bool top = (current_function && &block==&current_function->body);
	for(auto i=block.body.begin(); (i!=block.body.end() && !r_inlined_here); ++i)
	{
		if(top)
		{
			if(next_candidate>=candidate_statements.size() || i->get()!=candidate_statements[next_candidate])
				continue;
			++next_candidate;
			top_statement = i;
		}
		insert_point = i;
		(*i)->visit(*this);
	}
	current_block = saved_block;
	insert_point = saved_point;
}

void FunctionInliner::visit(Iteration& iter)
{
	// A call in the init statement runs once, so its copy goes before the
	// loop; the condition and the loop expression run on every round.
	if(iter.init_statement)
		iter.init_statement->visit(*this);
	if(!r_inlined_here)
		iter.body.visit(*this);
}

void FunctionInliner::visit(BinaryExpression& binary)
{
	// The right side of && and || may not be evaluated at all.
	const char* token = (binary.oper ? binary.oper->token : "");
	visit(binary.left);
	if(!std::strcmp(token, "&&") || !std::strcmp(token, "||") || r_inlined_here)
		return;
	visit(binary.right);
}

void FunctionInliner::visit(TernaryExpression& ternary)
{
	// Only one of the branches is evaluated.
	visit(ternary.condition);
}

void FunctionInliner::visit(NodePtr<Expression>& expr)
{
	r_inline_result = nullptr;
	expr->visit(*this);
	if(r_inline_result)
	{
		expr = std::move(r_inline_result);
		r_any_inlined = true;
		r_inline_result = nullptr;
	}
}

void FunctionInliner::visit(FunctionCall& call)
{
	if(r_inlined_here)
		return;
	for(NodePtr<Expression>& arg: call.arguments)
	{
		visit(arg);
		if(r_inlined_here)
			return;
	}

	FunctionDeclaration* def = (call.declaration ? call.declaration->definition : nullptr);
	if(!def || !current_function || !inlineable_functions.count(def) || !can_copy_arguments(call, *def) || !can_copy_result(*def))
		return;

	bool at_top = (current_block==&current_function->body);
	bool at_begin = (insert_point==current_block->body.begin());
	auto before = (at_begin ? insert_point : std::prev(insert_point));
	std::string result = InlineContentInjector().apply(*stage, *names, array_copies, *current_function, *current_block, insert_point, call, locator->record);
	touched_statements.insert(top_statement->get());
	if(at_top)
		for(auto j=(at_begin ? current_block->body.begin() : std::next(before)); j!=insert_point; ++j)
			touched_statements.insert(j->get());
	auto* ref = new VariableReference;
	ref->source = 0;
	ref->line = 1;
	ref->name = (result.empty() ? "_qor_unused_from_inline" : result);
	r_inline_result = NodePtr<Expression>(ref);
	inlineable_functions.erase(current_function);
	changed_functions.insert(current_function);
	r_inlined_here = true;
}

} // namespace SL
} // namespace GL
} // namespace Qor
