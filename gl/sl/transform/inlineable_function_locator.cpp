#include "gl/sl/transform/inlineable_function_locator.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

void InlineableFunctionLocator::visit(FunctionCall& call)
{
	FunctionDeclaration* def = (call.declaration ? call.declaration->definition : nullptr);
	if(def)
	{
		unsigned count = ++refcounts[def];
		if(current_function)
			callees[current_function].push_back(def);
		if((count>1 && def->source!=-1) || def==current_function)
			inlineable.erase(def);
	}
	TraversingVisitor::visit(call);
}

bool InlineableFunctionLocator::calls_any(const FunctionDeclaration& func, const std::set<FunctionDeclaration*>& defs) const
{
	auto i = callees.find(&func);
	if(i==callees.end())
		return false;
	for(FunctionDeclaration* def: i->second)
		if(defs.count(def))
			return true;
	return false;
}

void InlineableFunctionLocator::visit(FunctionDeclaration& func)
{
	// A copy has no way to write a value back to the argument.
	bool writes_back = false;
	for(const NodePtr<VariableDeclaration>& p: func.parameters)
		if(p->interface=="out" || p->interface=="inout")
			writes_back = true;

	FunctionDeclaration* def = func.definition;
	auto i = refcounts.find(def);
	unsigned count = (i!=refcounts.end() ? i->second : 0);
	if(def && (count<=1 || func.source==-1) && !writes_back)
		inlineable.insert(def);

	FunctionDeclaration* saved_function = current_function;
	unsigned saved_count = return_count;
	current_function = &func;
	return_count = 0;
	if(!is_bare_prototype(func))
		TraversingVisitor::visit(func);
	// Code after the return would run once copied into the caller.
	if(return_count>0 && !dynamic_cast<Return*>(func.body.body.back().get()))
		inlineable.erase(&func);
	current_function = saved_function;
	return_count = saved_count;
}

void InlineableFunctionLocator::visit(Conditional& cond)
{
	TraversingVisitor::visit(cond);
	inlineable.erase(current_function);
}

void InlineableFunctionLocator::visit(Iteration& iter)
{
	TraversingVisitor::visit(iter);
	inlineable.erase(current_function);
}

void InlineableFunctionLocator::visit(Return& ret)
{
	TraversingVisitor::visit(ret);
	// A return without a value would end the caller instead.
	if(return_count>=1 || !ret.expression)
		inlineable.erase(current_function);
	++return_count;
}

} // namespace SL
} // namespace GL
} // namespace Qor
