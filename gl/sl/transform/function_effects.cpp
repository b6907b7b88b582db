/*
 * Collects which outside variables functions and expressions may read or write, and whether they
 * do something that no variable describes. A walk notes direct effects and the functions called in
 * the current collection; the results of those functions are merged only after the walk, because
 * collecting them reuses the same current pointer and set of locals. Results for defined functions
 * are kept for the life of the object, so a body changed after it was walked is not looked at
 * again.
 */
#include "gl/sl/transform/function_effects.h"
#include <algorithm>
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

FunctionEffects::Effects make_unknown()
{
	FunctionEffects::Effects effects;
	effects.opaque = true;
	return effects;
}

FunctionEffects::Effects make_output_parameters()
{
	FunctionEffects::Effects effects;
	effects.writes_parameters = true;
	return effects;
}

/** Finds an assignment, an increment or a call with side effects. */
class SideEffectFinder: private TraversingVisitor
{
private:
	FunctionEffects& functions;
	bool found = false;

public:
	explicit SideEffectFinder(FunctionEffects& f): functions(f) { }

	bool apply(Expression& expr)
	{
		expr.visit(*this);
		return found;
	}

private:
	using TraversingVisitor::visit;
	void visit(Assignment&) override { found = true; }

	void visit(UnaryExpression& unary) override
	{
		if(is_increment(unary.oper))
			found = true;
		else
			TraversingVisitor::visit(unary);
	}

	void visit(FunctionCall& call) override
	{
		if(functions.get(call).side_effects())
			found = true;
		else
			TraversingVisitor::visit(call);
	}

	void visit(NodePtr<Expression>& expr) override
	{
		// One side effect settles the answer, so the expressions that remain are skipped.
		if(!found)
			expr->visit(*this);
	}
};

} // namespace

const FunctionEffects::Effects FunctionEffects::none;
const FunctionEffects::Effects FunctionEffects::unknown = make_unknown();
const FunctionEffects::Effects FunctionEffects::output_parameters = make_output_parameters();
// Indexed by UndefinedEffects, so the order here must match that enumeration: 0 is none, 1
// output_parameters and 2 unknown.
const FunctionEffects::Effects* const FunctionEffects::undefined_answers[3] = { &none, &output_parameters, &unknown };

const FunctionEffects::Effects& FunctionEffects::find(const FunctionCall& call)
{
	if(call.constructor)
		return none;
	if(!call.declaration)
		return unknown;
	if(FunctionDeclaration* def = call.declaration->definition)
		return get_definition(*def);
	/* Asked for every call on every run.  No pass changes the return type or
	the parameters a function was declared with, so the answer holds once
	found. */
	const FunctionDeclaration& decl = *call.declaration;
	// A negative value means the answer has not been worked out yet. The return type is tested
	// before the parameters, so a void built-in with an out parameter gets the wider answer,
	// opaque.
	if(decl.undefined_effects<0)
	{
		// A built-in without a result is called for what it does.
		if(decl.return_type=="void")
			decl.undefined_effects = UNDEFINED_OPAQUE;
		else if(std::any_of(decl.parameters.begin(), decl.parameters.end(), [](const NodePtr<VariableDeclaration>& p){ return is_output_parameter(*p); }))
			decl.undefined_effects = UNDEFINED_OUTPUT_PARAMETERS;
		else
			decl.undefined_effects = UNDEFINED_NONE;
	}
	if(decl.undefined_effects==UNDEFINED_OPAQUE)
		return unknown;
	return (decl.undefined_effects==UNDEFINED_OUTPUT_PARAMETERS ? output_parameters : none);
}

const FunctionEffects::Effects& FunctionEffects::get_definition(FunctionDeclaration& func)
{
	// Map entries stay in place when others are inserted, so this reference, and the one returned,
	// survive the nested calls made for callees.
	Collected& collected = functions[&func];
	if(collected.done)
		return collected.effects;
	// Recursion is refused elsewhere; should it get here, assume the worst.
	if(collected.busy)
		return unknown;
	collected.busy = true;
	current = &collected;
	locals.clear();
	func.visit(*this);
	current = nullptr;
	// The entry is still busy here, which stops endless recursion: if f calls itself, the nested
	// request returns unknown and f becomes opaque.
	add_callees(collected);
	collected.done = true;
	return collected.effects;
}

void FunctionEffects::add_callees(Collected& collected)
{
	Effects& effects = collected.effects;
	// A function called twice is listed twice, which is harmless: the second request returns the
	// kept result and the sets ignore duplicates. The callee's writes_parameters is not merged,
	// since the call's visit has already charged those writes to the variables passed as
	// arguments.
	for(FunctionDeclaration* callee: collected.callees)
	{
		const Effects& other = get_definition(*callee);
		effects.reads.insert(other.reads.begin(), other.reads.end());
		effects.writes.insert(other.writes.begin(), other.writes.end());
		effects.opaque |= other.opaque;
	}
}

FunctionEffects::Effects FunctionEffects::evaluate(Expression& expr)
{
	// Unlike a function's effects, this collection is temporary and returned by value. The locals
	// start empty, so variables of the enclosing function are reported too.
	Collected collected;
	current = &collected;
	locals.clear();
	expr.visit(*this);
	current = nullptr;
	add_callees(collected);
	return collected.effects;
}

bool FunctionEffects::has_side_effects(Expression& expr)
{
	return SideEffectFinder(*this).apply(expr);
}

void FunctionEffects::visit(FunctionDeclaration& func)
{
	for(const NodePtr<VariableDeclaration>& p: func.parameters)
		if(is_output_parameter(*p))
			current->effects.writes_parameters = true;
	TraversingVisitor::visit(func);
	current = nullptr;
}

void FunctionEffects::visit(VariableDeclaration& var)
{
	TraversingVisitor::visit(var);
	// From here on, references to this variable no longer count as effects on the outside.
	if(current)
		locals.insert(&var);
}

void FunctionEffects::visit(VariableReference& ref)
{
	// Nothing here tells a read from a write, so a variable that is visited as the target of a
	// write counts as read too.
	if(ref.declaration && !locals.count(ref.declaration))
		current->effects.reads.insert(ref.declaration);
}

void FunctionEffects::add_write(Expression* target)
{
	VariableDeclaration* var = get_root_variable(target);
	if(!var)
		// An unknown target: assume the worst.
		current->effects.opaque = true;
	else if(!locals.count(var))
		current->effects.writes.insert(var);
}

void FunctionEffects::visit(UnaryExpression& unary)
{
	TraversingVisitor::visit(unary);
	if(is_increment(unary.oper))
		add_write(unary.expression.get());
}

void FunctionEffects::visit(Assignment& assign)
{
	TraversingVisitor::visit(assign);
	add_write(assign.left.get());
}

void FunctionEffects::visit(FunctionCall& call)
{
	TraversingVisitor::visit(call);
	if(call.constructor)
		return;
	const FunctionDeclaration* decl = call.declaration;
	if(!decl)
	{
		current->effects.opaque = true;
		return;
	}
	// The shorter list sets the limit, so a mismatch in counts cannot index past either. For a
	// call f(x, y) whose second parameter is out, y is added to the writes unless it is a local.
	for(std::size_t i=0; (i<call.arguments.size() && i<decl->parameters.size()); ++i)
		if(is_output_parameter(*decl->parameters[i]))
			add_write(call.arguments[i].get());
	// The callee is only listed, not walked, as walking it now would clear the locals of the
	// function being visited.
	if(decl->definition)
		current->callees.push_back(decl->definition);
	else if(decl->return_type=="void")
		current->effects.opaque = true;
}

void FunctionEffects::visit(Jump& jump)
{
	if(jump.keyword=="discard")
		current->effects.opaque = true;
}

} // namespace SL
} // namespace GL
} // namespace Qor
