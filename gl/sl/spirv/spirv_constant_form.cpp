/*
 * Decides whether a constant's initializer can be expressed by constant instructions and whether
 * it depends on a specialisation constant. For each subexpression, check first tries
 * SpirVConstantEvaluator and visits the node only if that gives no value. Nested checks overwrite
 * r_form, so a visit takes their returned copies and sets r_form last.
 */
#include "gl/sl/spirv/spirv_constant_form.h"
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/operator.h"
#include "gl/sl/spirv/spirv_constant_evaluator.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

// Every part must be declarable, while one specialised part is enough to make the whole
// specialised.
SpirVConstantForm::Form combine(const SpirVConstantForm::Form& a, const SpirVConstantForm::Form& b)
{
	return { a.declarable && b.declarable, a.specialised || b.specialised };
}

// Null for a struct, which the callers have to allow for.
BasicTypeDeclaration* get_basic(const Expression& expr)
{
	return as_basic_type(expr.type);
}

/** Integer and bool scalars and vectors: what operations of a
specialisation may compute. */
bool is_integral(const Expression& expr)
{
	BasicTypeDeclaration* basic = get_basic(expr);
	if(!basic || basic->kind==BasicTypeDeclaration::MATRIX)
		return false;
	BasicTypeDeclaration* element = get_element_type(*basic);
	return element && (element->kind==BasicTypeDeclaration::INT || element->kind==BasicTypeDeclaration::BOOL);
}

} // namespace

SpirVConstantForm::Form SpirVConstantForm::get_form(Expression& expr, const ConstantSet& computed, const ConstantSet& specialised)
{
	SpirVConstantForm form(computed, specialised);
	return form.check(expr);
}

SpirVConstantForm::Form SpirVConstantForm::check(Expression& expr)
{
	// A value that can be computed is written as one, whatever computes it.
	SpirVConstantEvaluator::Value value;
	if(SpirVConstantEvaluator::evaluate(expr, value))
		return Form();
	// A node whose visit sets nothing thus has no constant form.
	r_form = { false, false };
	expr.visit(*this);
	return r_form;
}

void SpirVConstantForm::set_operation(const Form& operands, bool integer)
{
	// Without a specialisation the evaluator computed whatever constants can hold.
	r_form.declarable = operands.declarable && operands.specialised && integer;
	r_form.specialised = operands.specialised;
}

void SpirVConstantForm::visit(Literal&)
{
	r_form = Form();
}

void SpirVConstantForm::visit(VariableReference& ref)
{
	const VariableDeclaration* var = ref.declaration;
	// A constant in the computed set has no declaration to refer to, so whatever reads it has none
	// either.
	if(!var || !var->constant || computed.count(var))
		r_form = { false, false };
	else
		r_form = { true, get_layout_value(var->layout.get(), "constant_id", -1)>=0 || specialised.count(var) };
}

void SpirVConstantForm::visit(MemberAccess& access)
{
	// Picking a member does no arithmetic, so its type does not matter; the same goes for a
	// swizzle.
	set_operation(check(*access.left), true);
}

void SpirVConstantForm::visit(Swizzle& swizzle)
{
	set_operation(check(*swizzle.left), true);
}

void SpirVConstantForm::visit(UnaryExpression& unary)
{
	std::string token = (unary.oper ? unary.oper->token : "");
	Form operand = check(*unary.expression);
	// A plus leaves its operand as it is and needs no instruction, so floats pass too.
	if(token=="+")
		r_form = operand;
	else
		set_operation(operand, (token=="-" || token=="~" || token=="!") && is_integral(*unary.expression));
}

void SpirVConstantForm::visit(BinaryExpression& binary)
{
	std::string token = (binary.oper ? binary.oper->token : "");
	Form left = check(*binary.left);
	Form right = check(*binary.right);
	if(token=="[")
	{
		// Only a fixed index selects a component of a constant.
		set_operation(left, !right.specialised && right.declarable);
		return;
	}
	// Equality of vectors reduces them, which constant instructions cannot.
	BasicTypeDeclaration* type = get_basic(*binary.left);
	bool reduced = ((token=="==" || token=="!=") && type && type->kind==BasicTypeDeclaration::VECTOR);
	set_operation(combine(left, right), is_integral(*binary.left) && is_integral(*binary.right) && !reduced);
}

void SpirVConstantForm::visit(TernaryExpression& ternary)
{
	// A selection only picks a value, so floats are allowed. Both branches must be declarable, as
	// a specialised condition leaves the choice open.
	Form form = combine(check(*ternary.condition), combine(check(*ternary.true_expr), check(*ternary.false_expr)));
	set_operation(form, true);
}

void SpirVConstantForm::visit(FunctionCall& call)
{
	if(!call.constructor || call.arguments.empty())
	{
		r_form = { false, false };
		return;
	}
	// The default form, declarable and not specialised, is neutral in combine.
	Form args;
	for(NodePtr<Expression>& a: call.arguments)
		args = combine(args, check(*a));

	BasicTypeDeclaration* type = get_basic(call);
	BasicTypeDeclaration* arg_type = get_basic(*call.arguments.front());
	// Composites are built from their parts; one scalar fills a vector or a diagonal.
	bool construct = (!type || call.arguments.size()>1 || call.arguments.front()->type==call.type ||
		((type->kind==BasicTypeDeclaration::VECTOR || type->kind==BasicTypeDeclaration::MATRIX) &&
		arg_type && !arg_type->base_type));
	// Building a composite needs no specialisation, unlike an operation. What remains is a
	// conversion, such as bool(N) for an integer specialisation constant N, which must be integral
	// on both sides.
	if(construct)
		r_form = args;
	else
		set_operation(args, is_integral(call) && is_integral(*call.arguments.front()));
}

} // namespace SL
} // namespace GL
} // namespace Qor
