#include "gl/sl/spirv/spirv_constant_evaluator.h"
#include <algorithm>
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/operator.h"
#include "gl/sl/spirv/spirv_constant_builtins.h"
#include "gl/sl/syntax_utils.h"
#include "gl/sl/transform/constant_folder.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** A scalar or a vector; matrices and arrays are left to the composite instructions. */
BasicTypeDeclaration* get_value_type(TypeDeclaration* type)
{
	BasicTypeDeclaration* basic = as_basic_type(type);
	if(!basic)
		return nullptr;
	if(basic->kind==BasicTypeDeclaration::VECTOR)
		return (as_basic_type(basic->base_type) ? basic : nullptr);
	bool scalar = (basic->kind==BasicTypeDeclaration::BOOL || basic->kind==BasicTypeDeclaration::INT ||
		basic->kind==BasicTypeDeclaration::FLOAT);
	return (scalar && !basic->base_type ? basic : nullptr);
}

unsigned get_count(BasicTypeDeclaration& type)
{
	return (type.kind==BasicTypeDeclaration::VECTOR ? type.size : 1);
}

}

bool SpirVConstantEvaluator::evaluate(Expression& expr, Value& value)
{
	SpirVConstantEvaluator evaluator;
	if(!evaluator.evaluate(expr))
		return false;
	value = std::move(evaluator.r_value);
	return true;
}

bool SpirVConstantEvaluator::evaluate(Expression& expr)
{
	// Named constants nest no deeper than the declarations; this only stops a cycle.
	if(depth>=256)
		return false;
	++depth;
	r_ok = false;
	expr.visit(*this);
	--depth;
	return r_ok;
}

void SpirVConstantEvaluator::set_result(TypeDeclaration* type, std::vector<Variant> components)
{
	BasicTypeDeclaration* basic = get_value_type(type);
	r_ok = false;
	if(!basic || components.size()!=get_count(*basic))
		return;
	for(const Variant& c: components)
		if(c.empty())
			return;
	r_value.type = basic;
	r_value.components = std::move(components);
	r_ok = true;
}

void SpirVConstantEvaluator::visit(Literal& literal)
{
	set_result(literal.type, { literal.value });
}

void SpirVConstantEvaluator::visit(VariableReference& ref)
{
	VariableDeclaration* var = ref.declaration;
	if(!var || !var->constant || !var->init_expression || get_layout_value(var->layout.get(), "constant_id", -1)>=0)
		return;
	if(evaluate(*var->init_expression))
		set_result(var->type_declaration, std::move(r_value.components));
}

void SpirVConstantEvaluator::visit(Swizzle& swizzle)
{
	if(!evaluate(*swizzle.left))
		return;
	std::vector<Variant> components;
	for(unsigned i=0; i<swizzle.count; ++i)
	{
		if(swizzle.components[i]>=r_value.components.size())
			return;
		components.push_back(r_value.components[swizzle.components[i]]);
	}
	set_result(swizzle.type, std::move(components));
}

void SpirVConstantEvaluator::visit(UnaryExpression& unary)
{
	std::string token = (unary.oper ? unary.oper->token : "");
	if((token!="-" && token!="~" && token!="!" && token!="+") || !evaluate(*unary.expression))
		return;
	std::vector<Variant> components = std::move(r_value.components);
	if(token!="+")
		for(Variant& c: components)
			c = ConstantFolder::fold_unary(token, c);
	set_result(unary.type, std::move(components));
}

void SpirVConstantEvaluator::visit(BinaryExpression& binary)
{
	std::string token = (binary.oper ? binary.oper->token : "");
	if(!evaluate(*binary.left))
		return;
	Value left = std::move(r_value);
	if(!evaluate(*binary.right))
		return;
	Value right = std::move(r_value);
	r_ok = false;

	std::size_t nl = left.components.size(), nr = right.components.size();
	if(token=="[")
	{
		const Variant& index = right.components.front();
		long i = (index.check_type<int>() ? index.value<int>() : index.check_type<unsigned>() ? long(index.value<unsigned>()) : -1);
		if(nr==1 && i>=0 && std::size_t(i)<nl)
			set_result(binary.type, { left.components[i] });
		return;
	}

	// A vector compared whole gives one bool.
	bool equality = (token=="==" || token=="!=");
	if((equality && nl!=nr) || (nl!=nr && nl!=1 && nr!=1))
		return;
	std::size_t n = std::max(nl, nr);
	std::vector<Variant> components(n);
	for(std::size_t i=0; i<n; ++i)
		components[i] = ConstantFolder::fold_binary(token, left.components[nl==1 ? 0 : i], right.components[nr==1 ? 0 : i]);
	if(equality && n>1)
	{
		bool all = true;
		for(const Variant& c: components)
		{
			if(!c.check_type<bool>())
				return;
			all = all && c.value<bool>()==(token=="==");
		}
		components.assign(1, (token=="==" ? all : !all));
	}
	set_result(binary.type, std::move(components));
}

void SpirVConstantEvaluator::visit(TernaryExpression& ternary)
{
	if(!evaluate(*ternary.condition) || !r_value.components.front().check_type<bool>())
		return;
	Expression& chosen = (r_value.components.front().value<bool>() ? *ternary.true_expr : *ternary.false_expr);
	if(evaluate(chosen))
		set_result(ternary.type, std::move(r_value.components));
}

void SpirVConstantEvaluator::visit(FunctionCall& call)
{
	if(!call.constructor)
		return visit_builtin(call);
	BasicTypeDeclaration* type = get_value_type(call.type);
	if(!call.constructor || !type || call.arguments.empty())
		return;
	std::vector<Variant> given;
	for(NodePtr<Expression>& a: call.arguments)
	{
		if(!evaluate(*a))
			return;
		given.insert(given.end(), r_value.components.begin(), r_value.components.end());
	}
	unsigned n = get_count(*type);
	// One scalar fills a vector; otherwise the components are taken in order.
	if(given.size()==1)
		given.resize(n, given.front());
	if(given.size()<n || (call.arguments.size()>1 && given.size()>n))
		return;
	BasicTypeDeclaration& element = *get_element_type(*type);
	std::vector<Variant> components(n);
	for(unsigned i=0; i<n; ++i)
		components[i] = ConstantFolder::convert(given[i], element);
	set_result(type, std::move(components));
}

void SpirVConstantEvaluator::visit_builtin(FunctionCall& call)
{
	// A function of the module may share a built-in's name.
	if(!call.declaration || call.declaration->source!=-1)
		return;
	std::vector<std::vector<Variant>> args;
	for(NodePtr<Expression>& a: call.arguments)
	{
		if(!evaluate(*a))
			return;
		args.push_back(std::move(r_value.components));
	}
	r_ok = false;
	std::vector<Variant> components;
	if(evaluate_constant_builtin(call.name, args, components))
		set_result(call.type, std::move(components));
}

} // namespace SL
} // namespace GL
} // namespace Qor
