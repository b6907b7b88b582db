#include "gl/sl/transform/function_effects.h"
#include <cstring>
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

bool is_increment(const Operator* oper)
{
	return oper && (!std::strcmp(oper->token, "++") || !std::strcmp(oper->token, "--"));
}

bool is_written_parameter(const VariableDeclaration& param)
{
	return param.interface=="out" || param.interface=="inout";
}

FunctionEffects::Effects make_unknown()
{
	FunctionEffects::Effects effects;
	effects.opaque = true;
	return effects;
}

/** Finds an assignment, an increment or a call with side effects. */
class SideEffectFinder: private TraversingVisitor
{
private:
	const FunctionEffects& functions;
	bool found = false;

public:
	explicit SideEffectFinder(const FunctionEffects& f): functions(f) { }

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
		if(!found)
			expr->visit(*this);
	}
};

} // namespace

const FunctionEffects::Effects FunctionEffects::none;
const FunctionEffects::Effects FunctionEffects::unknown = make_unknown();

void FunctionEffects::apply(Stage& stage)
{
	for(NodePtr<Statement>& st: stage.content.body)
		if(auto* func = dynamic_cast<FunctionDeclaration*>(st.get()); func && func->definition==func && !func->body.body.empty())
			func->visit(*this);

	// Callees may be defined after their callers, and may call each other.
	for(bool changed=true; changed; )
	{
		changed = false;
		for(auto& entry: functions)
		{
			Effects& effects = entry.second.effects;
			for(const FunctionDeclaration* callee: entry.second.callees)
			{
				auto i = functions.find(callee);
				const Effects& other = (i!=functions.end() ? i->second.effects : unknown);
				std::size_t before = effects.reads.size()+effects.writes.size();
				effects.reads.insert(other.reads.begin(), other.reads.end());
				effects.writes.insert(other.writes.begin(), other.writes.end());
				bool opaque = effects.opaque || other.opaque;
				if(opaque!=effects.opaque || before!=effects.reads.size()+effects.writes.size())
					changed = true;
				effects.opaque = opaque;
			}
		}
	}
}

const FunctionEffects::Effects& FunctionEffects::get(const FunctionCall& call) const
{
	if(call.constructor)
		return none;
	if(!call.declaration)
		return unknown;
	if(const FunctionDeclaration* def = call.declaration->definition)
	{
		auto i = functions.find(def);
		return (i!=functions.end() ? i->second.effects : unknown);
	}
	// A built-in without a result is called for what it does.
	return (call.declaration->return_type=="void" ? unknown : none);
}

bool FunctionEffects::has_side_effects(Expression& expr) const
{
	return SideEffectFinder(*this).apply(expr);
}

void FunctionEffects::visit(FunctionDeclaration& func)
{
	current = &functions[&func];
	locals.clear();
	for(const NodePtr<VariableDeclaration>& p: func.parameters)
		if(is_written_parameter(*p))
			current->effects.writes_parameters = true;
	TraversingVisitor::visit(func);
	current = nullptr;
}

void FunctionEffects::visit(VariableDeclaration& var)
{
	TraversingVisitor::visit(var);
	if(current)
		locals.insert(&var);
}

void FunctionEffects::visit(VariableReference& ref)
{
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
	for(std::size_t i=0; (i<call.arguments.size() && i<decl->parameters.size()); ++i)
		if(is_written_parameter(*decl->parameters[i]))
			add_write(call.arguments[i].get());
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
