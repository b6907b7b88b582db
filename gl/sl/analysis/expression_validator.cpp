/*
 * Checks the expressions, declarations and calls of a stage and reports those that break the rules
 * of typing, constancy, writability or array size. apply() stores the stage and walks its content;
 * a visit to an operator or call checks that node from the types and declarations already linked
 * to it, then descends, so an outer error comes before those inside it. The members
 * constant_expression, in_struct and current_function carry context down the walk. A type alone
 * does not tell an array's size, so get_array_size() finds it through the declaration and
 * same_size() compares it.
 */
#include <algorithm>
#include <string>
#include "core/format.h"
#include "gl/sl/analysis/detail/basic_type.h"
#include "gl/sl/analysis/detail/scoped_value.h"
#include "gl/sl/analysis/validate.h"
#include "gl/sl/operator.h"
#include "gl/sl/spirv/spirv_constant_evaluator.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** Whether a constant expression reads a specialisation constant, directly
or through the initializers of the constants it names. */
class SpecializationFinder: private TraversingVisitor
{
private:
	// Once set it stays set, and visit() does nothing more, though the traversal itself runs on.
	bool found = false;
	// Counts initializers walked inside one another, not references met: ten constants named side
	// by side are all visited at the same depth.
	unsigned depth = 0;

public:
	static bool find(Expression& expr)
	{
		SpecializationFinder finder;
		expr.visit(finder);
		return finder.found;
	}

private:
	using TraversingVisitor::visit;
	void visit(VariableReference& ref) override
	{
		VariableDeclaration* decl = ref.declaration;
		if(!decl || found)
			return;
		// With N declared constant_id and const int n=N*2, a size of n has no such qualifier
		// itself; its initializer is walked, reaches N and sets found.
		if(has_layout_qualifier(decl->layout.get(), "constant_id"))
			found = true;
		// Constants nest no deeper than the declarations; the limit only stops a cycle.
		else if(decl->constant && decl->init_expression && depth<256)
		{
			++depth;
			decl->init_expression->visit(*this);
			--depth;
		}
	}
};

/** The value of a fixed size, as every constant is evaluated; negative
where it has none, which the size's own declaration reports. */
long fixed_size_value(Expression& size)
{
	// A size must be a single component, so a vector result gives -1 just as a failed evaluation
	// does.
	SpirVConstantEvaluator::Value value;
	if(!SpirVConstantEvaluator::evaluate(size, value) || value.components.size()!=1)
		return -1;
	const Variant& v = value.components.front();
	if(v.check_type<int>())
		return v.value<int>();
	if(v.check_type<unsigned>())
		return v.value<unsigned>();
	return -1;
}

/** Whether arrays of the sizes are sure to have one size after
specialisation.  Fixed sizes must be equal where their values are known;
a size that specialisation changes is the same only as the same constant. */
bool same_size(Expression* size, Expression* other)
{
	// An unknown size is taken to match, so a mismatch is reported only where it can be shown.
	if(!size || !other || size==other)
		return true;
	if(!SpecializationFinder::find(*size) && !SpecializationFinder::find(*other))
	{
		// Sizes written 2+1 and 3 match, as both evaluate to 3, while 3 and 4 do not.
		long a = fixed_size_value(*size);
		long b = fixed_size_value(*other);
		return a<0 || b<0 || a==b;
	}
	// At least one size depends on specialisation here, so only two plain references to one
	// declaration pass. For a specialisation constant N, N matches N, but N against N*1 or against
	// 4 is refused, even if N defaults to 4.
	auto* ref = dynamic_cast<VariableReference*>(size);
	auto* other_ref = dynamic_cast<VariableReference*>(other);
	return ref && other_ref && ref->declaration && ref->declaration==other_ref->declaration;
}

/** The size an array value has where its storage is declared, or null
where that is not known. */
Expression* get_array_size(Expression& value)
{
	// A function's result has no declaration to look at and leaves this null, as does an array
	// declared without a size at the end; same_size() accepts both.
	VariableDeclaration* decl = nullptr;
	if(auto* ref = dynamic_cast<VariableReference*>(&value))
		decl = ref->declaration;
	else if(auto* member = dynamic_cast<MemberAccess*>(&value))
		decl = member->declaration;
	else if(auto* assign = dynamic_cast<Assignment*>(&value))
		return get_array_size(*assign->left);
	else if(auto* ternary = dynamic_cast<TernaryExpression*>(&value))
	{
		// Branches of two sizes are refused themselves.
		Expression* size = get_array_size(*ternary->true_expr);
		return (same_size(size, get_array_size(*ternary->false_expr)) ? size : nullptr);
	}
	return (decl && decl->array ? decl->array_size.get() : nullptr);
}

/** A size as the source writes it. */
std::string describe_size(const Expression& size)
{
	// Built recursively and used only in messages: the product of N and 2 becomes N*2, without
	// spaces. An expression of a kind not handled below becomes an empty string.
	if(auto* literal = dynamic_cast<const Literal*>(&size))
		return literal->token;
	if(auto* ref = dynamic_cast<const VariableReference*>(&size))
		return ref->name;
	if(auto* binary = dynamic_cast<const BinaryExpression*>(&size); binary && binary->oper)
		return describe_size(*binary->left)+binary->oper->token+describe_size(*binary->right);
	if(auto* unary = dynamic_cast<const UnaryExpression*>(&size); unary && unary->oper)
		return unary->oper->token+describe_size(*unary->expression);
	if(auto* member = dynamic_cast<const MemberAccess*>(&size))
		return describe_size(*member->left)+"."+member->member;
	if(auto* swizzle = dynamic_cast<const Swizzle*>(&size))
		return describe_size(*swizzle->left)+"."+swizzle->component_group;
	if(auto* ternary = dynamic_cast<const TernaryExpression*>(&size))
		return describe_size(*ternary->condition)+"?"+describe_size(*ternary->true_expr)+":"+describe_size(*ternary->false_expr);
	if(auto* call = dynamic_cast<const FunctionCall*>(&size))
	{
		std::string args;
		for(const NodePtr<Expression>& a: call->arguments)
			args += (args.empty() ? "" : ", ")+describe_size(*a);
		return call->name+"("+args+")";
	}
	return std::string();
}

/** The type's name, with the size in the brackets of an array. */
std::string describe_type(TypeDeclaration& type, const Expression* size)
{
	// The size goes after the element type's name, as in float[3]; without a size, or for a type
	// that is not an array, the type's own name is used.
	BasicTypeDeclaration* basic = Detail::basic(&type);
	if(!size || !basic || basic->kind!=BasicTypeDeclaration::ARRAY || !basic->base_type)
		return type.name;
	return basic->base_type->name+"["+describe_size(*size)+"]";
}

// Takes the size from the value itself, so that a message can tell apart two arrays of one type.
std::string describe_type(Expression& value)
{
	return (value.type ? describe_type(*value.type, get_array_size(value)) : std::string());
}

// A type that is not a basic one is of no kind, so the answer is false.
bool is_kind(TypeDeclaration* type, BasicTypeDeclaration::Kind kind)
{
	BasicTypeDeclaration* basic = Detail::basic(type);
	return basic && basic->kind==kind;
}

// Gives an empty string where there is no operator, so callers that read single characters test
// the length first.
std::string get_token(const Expression& expr)
{
	return (expr.oper ? expr.oper->token : "");
}

// The numbers serve only to be compared: two letters may stand in one swizzle when theirs are
// equal.
int get_flavour(char letter)
{
	switch(letter)
	{
	case 'x': case 'y': case 'z': case 'w': return 0;
	case 'r': case 'g': case 'b': case 'a': return 1;
	case 's': case 't': case 'p': case 'q': return 2;
	default: return 3;
	}
}

}

// Names the read-only variable at the root of an expression, as in "uniform 'scale'", or returns
// an empty string when none of the rules here forbids writing. Callers test lvalue first and put a
// non-empty result in their message.
std::string ExpressionValidator::describe_read_only(Expression& expr) const
{
	// A nameless block's member is known by its own name.
	const std::string* member = nullptr;
	VariableDeclaration* decl = get_root_variable(&expr, &member);
	if(!decl)
		return std::string();

	// An "in" parameter is a writable local copy of its argument.
	bool parameter = is_parameter_of(current_function, *decl);

	// The constant test comes first and ignores whether this is a parameter, so a const parameter
	// is still read-only while a plain "in" parameter is not.
	const char* kind = nullptr;
	if(decl->constant)
		kind = (has_layout_qualifier(decl->layout.get(), "constant_id") ? "specialization constant" : "constant");
	else if(!parameter && decl->interface=="uniform")
		kind = "uniform";
	else if(!parameter && decl->interface=="in")
		kind = "input";
	if(!kind)
		return std::string();

	// No identifier can hold a space, so a name with one does not come from the source and would
	// mean nothing in a message.
	bool nameless = (decl->name.find(' ')!=std::string::npos);
	return format("%s '%s'", kind, (nameless && member ? *member : decl->name));
}

void ExpressionValidator::apply(Stage& s)
{
	// Must be set before the walk, because the visits read the stage's diagnostics.
	stage = &s;
	s.content.visit(*this);
}

void ExpressionValidator::visit(VariableReference& ref)
{
	VariableDeclaration* decl = ref.declaration;
	// References are unrestricted outside a constant expression. Inside one, SPEC_CONSTANT admits
	// any constant, while FIXED_CONSTANT also refuses specialisation constants.
	if(!decl || constant_expression==NOT_CONSTANT)
		return;
	if(!decl->constant)
		error(ref, format("Reference to %s '%s' in a constant expression",
			(decl->block_declaration ? "interface block" : "non-constant variable"), ref.name));
	else if(constant_expression==FIXED_CONSTANT && has_layout_qualifier(decl->layout.get(), "constant_id"))
		error(ref, format("Reference to specialization constant '%s' in a fixed constant expression", ref.name));
}

void ExpressionValidator::visit(Swizzle& swizzle)
{
	if(TypeDeclaration* type = (swizzle.left ? swizzle.left->type : nullptr))
	{
		// A scalar counts as having one component, so x is allowed on a float and y is not. A size
		// of 0 marks a type that cannot be swizzled.
		BasicTypeDeclaration* basic = Detail::basic(type);
		unsigned size = 0;
		if(basic && (basic->kind==BasicTypeDeclaration::BOOL || basic->kind==BasicTypeDeclaration::INT ||
			basic->kind==BasicTypeDeclaration::FLOAT))
			size = 1;
		else if(basic && basic->kind==BasicTypeDeclaration::VECTOR)
			size = basic->size;

		if(!size)
			error(swizzle, format("Swizzle applied to '%s' which is neither a scalar nor a vector", type->name));
		else
		{
			const std::string& letters = swizzle.component_group;
			// Taking the smallest keeps the index within the letters and below four.
			std::size_t n = std::min<std::size_t>({ swizzle.count, 4, letters.size() });
			bool flavour_checked = false;
			for(std::size_t i=0; i<n; ++i)
			{
				// Letters are compared with the first one, and only the first mismatch is
				// reported: xgb gives one message, for g. The range test below still runs for the
				// remaining letters.
				if(!flavour_checked && i>0 && get_flavour(letters[i])!=get_flavour(letters[0]))
				{
					error(swizzle, format("Flavour of swizzle component '%c' is inconsistent with '%c'", letters[i], letters[0]));
					flavour_checked = true;
				}
				if(swizzle.components[i]>=size)
					error(swizzle, format("Access to component '%c' which is not present in '%s'", letters[i], type->name));
			}
		}
	}
	TraversingVisitor::visit(swizzle);
}

void ExpressionValidator::visit(UnaryExpression& unary)
{
	// An operand without a type is passed over; a typed operand with an untyped result shows that
	// it is the operator that does not fit.
	if(unary.expression && unary.expression->type)
	{
		std::string token = get_token(unary);
		if(!unary.type)
			error(unary, format("No matching operator '%s' found for '%s'", token, unary.expression->type->name));
		else if(token.size()>=2 && (token[1]=='+' || token[1]=='-'))
		{
			// The second character tells ++ and -- from a plain sign. The tests exclude one
			// another, so an operand gets one message at most.
			if(constant_expression!=NOT_CONSTANT)
				error(unary, format("Use of '%s' in a constant expression", token));
			else if(!unary.expression->lvalue)
				error(unary, format("Operand of '%s' is not an lvalue", token));
			else
			{
				std::string read_only = describe_read_only(*unary.expression);
				if(!read_only.empty())
					error(unary, format("Use of '%s' on %s", token, read_only));
			}
		}
	}
	TraversingVisitor::visit(unary);
}

void ExpressionValidator::visit(BinaryExpression& binary)
{
	// Indexing is a binary operator too, with the token [ and the indexed value on its left.
	if(!binary.type && binary.left && binary.right && binary.left->type && binary.right->type)
	{
		std::string token = get_token(binary);
		const std::string& left = binary.left->type->name;
		const std::string& right = binary.right->type->name;
		if(token=="[")
			error(binary, format("Can't index element of '%s' with '%s'", left, right));
		else
			error(binary, format("No matching operator '%s' found for '%s' and '%s'", token, left, right));
	}
	else if(binary.type && binary.left && binary.right && binary.left->type && get_token(binary)=="[")
		check_constant_index(binary);
	TraversingVisitor::visit(binary);
}

void ExpressionValidator::check_constant_index(BinaryExpression& binary)
{
	BasicTypeDeclaration* basic = Detail::basic(binary.left->type);
	if(!basic || !binary.right->type)
		return;
	// The upper bound is tested only against a positive count, so both -1 and the 0 of an unsized
	// array leave just the test for a negative index.
	long count = -1;
	std::string type = basic->name;
	// On a three-component vector the index 2 passes and 3 is refused. For a matrix the count is
	// in the low 16 bits of size, so the upper bits must be masked off.
	if(basic->kind==BasicTypeDeclaration::VECTOR)
		count = basic->size;
	else if(basic->kind==BasicTypeDeclaration::MATRIX)
		count = basic->size&0xFFFF;
	else if(basic->kind==BasicTypeDeclaration::ARRAY)
	{
		// A storage block's runtime-sized member has only a lower bound.
		Expression* size = get_array_size(*binary.left);
		count = (size ? fixed_size_value(*size) : 0);
		type = describe_type(*binary.left);
		// An array of blocks is known by the block's name.
		StructDeclaration* block = as_struct_type(basic->base_type);
		if(size && block && !block->block_name.empty())
			type = block->block_name+"["+describe_size(*size)+"]";
	}
	else
		return;

	SpirVConstantEvaluator::Value value;
	// An index with no computed value is no error; it is simply left unchecked.
	if(!SpirVConstantEvaluator::evaluate(*binary.right, value) || value.components.size()!=1)
		return;
	const Variant& v = value.components.front();
	long index = 0;
	if(v.check_type<int>())
		index = v.value<int>();
	else if(v.check_type<unsigned>())
		index = v.value<unsigned>();
	else
		return;
	if(index<0 || (count>0 && index>=count))
		error(binary, format("Constant index %s is out of range for '%s'", std::to_string(index), type));
}

void ExpressionValidator::visit(Assignment& assign)
{
	if(TypeDeclaration* left = (assign.left ? assign.left->type : nullptr))
	{
		if(constant_expression!=NOT_CONSTANT)
			error(assign, "Assignment in constant expression");
		else if(!assign.left->lvalue)
			error(assign, "Target of assignment is not an lvalue");
		else
		{
			std::string read_only = describe_read_only(*assign.left);
			if(!read_only.empty())
				error(assign, format("Assignment to %s", read_only));
		}

		if(TypeDeclaration* right = (assign.right ? assign.right->type : nullptr))
		{
			std::string token = get_token(assign);
			// A plain = needs matching types. A compound operator such as += is judged by whether
			// it was given a result type, and its message drops the last character to name the +
			// alone.
			if(!token.empty() && token[0]=='=')
			{
				// Types are compared by identity. Arrays of one type may still differ in size,
				// hence the second test.
				if(right!=left)
					error(assign, format("Assignment to variable of type '%s' from expression of incompatible type '%s'", left->name, right->name));
				else if(!same_size(get_array_size(*assign.left), get_array_size(*assign.right)))
					error(assign, format("Assignment to variable of type '%s' from expression of incompatible type '%s'",
						describe_type(*assign.left), describe_type(*assign.right)));
			}
			else if(!assign.type)
				error(assign, format("No matching operator '%s' found for '%s' and '%s'",
					token.substr(0, token.empty() ? 0 : token.size()-1), left->name, right->name));
		}
	}
	TraversingVisitor::visit(assign);
}

void ExpressionValidator::visit(TernaryExpression& ternary)
{
	if(ternary.condition && ternary.condition->type)
	{
		// One of these messages at most is given, and sizes are compared only once the branches
		// have produced a common type.
		if(!is_kind(ternary.condition->type, BasicTypeDeclaration::BOOL))
			error(ternary, "Ternary operator condition is not a boolean");
		else if(!ternary.type && ternary.true_expr && ternary.false_expr && ternary.true_expr->type && ternary.false_expr->type)
			error(ternary, format("Ternary operator has incompatible types '%s' and '%s'",
				ternary.true_expr->type->name, ternary.false_expr->type->name));
		else if(ternary.type && !same_size(get_array_size(*ternary.true_expr), get_array_size(*ternary.false_expr)))
			error(ternary, format("Ternary operator has incompatible types '%s' and '%s'",
				describe_type(*ternary.true_expr), describe_type(*ternary.false_expr)));
	}
	TraversingVisitor::visit(ternary);
}

void ExpressionValidator::visit(FunctionCall& call)
{
	// A constructor call has its members checked instead of parameters, so the two parts of this
	// method never both run.
	if(StructDeclaration* strct = as_struct_type(call.constructor ? call.type : nullptr))
		check_member_sizes(call, *strct);
	if(FunctionDeclaration* decl = (call.constructor ? nullptr : call.declaration))
	{
		std::size_t n = std::min(call.arguments.size(), decl->parameters.size());
		for(std::size_t i=0; i<n; ++i)
		{
			Expression* arg = call.arguments[i].get();
			const std::string& iface = decl->parameters[i]->interface;
			// Only a parameter that the function writes back needs a writable argument.
			if(!arg || !arg->type || !is_output_parameter(*decl->parameters[i]))
				continue;
			if(!arg->lvalue)
				error(call, format("Argument %d of '%s' for an %s parameter is not an lvalue", i+1, call.name, iface));
			else
			{
				std::string read_only = describe_read_only(*arg);
				if(!read_only.empty())
					error(call, format("Passing %s to %s parameter of '%s'", read_only, iface, call.name));
			}
		}
		// Only a stage input has values at other positions; a parameter is a copy.
		if(decl->source==-1 && !call.name.compare(0, 13, "interpolateAt") && !call.arguments.empty())
		{
			// The 13 characters compared are the whole prefix, so interpolateAtCentroid and
			// interpolateAtOffset both match. Requiring source -1 leaves out functions that a
			// shader defines under such a name.
			VariableDeclaration* root = get_root_variable(call.arguments[0].get());
			if(root && (root->interface!="in" || is_parameter_of(current_function, *root)))
				error(call, format("Argument 1 of '%s' is not a stage input", call.name));
		}
	}
	TraversingVisitor::visit(call);
}

void ExpressionValidator::check_member_sizes(FunctionCall& call, StructDeclaration& strct)
{
	auto arg = call.arguments.begin();
	bool matches = true;
	// Only variable declarations take an argument, so other statements do not advance arg. The
	// pairing ends with the shorter list; a difference in number is not reported here.
	for(const NodePtr<Statement>& s: strct.members.body)
		if(auto* member = dynamic_cast<VariableDeclaration*>(s.get()); member && arg!=call.arguments.end())
		{
			if(member->array && (*arg)->type && !same_size(member->array_size.get(), get_array_size(**arg)))
				matches = false;
			++arg;
		}
	// One message covers the call however many members differ, listing the arguments as in
	// 'Foo(float[2], int)'.
	if(matches)
		return;

	std::string types;
	for(const NodePtr<Expression>& a: call.arguments)
		types += (types.empty() ? "" : ", ")+describe_type(*a);
	error(call, format("No matching constructor found for '%s(%s)'", call.name, types));
}

void ExpressionValidator::visit(StructDeclaration& strct)
{
	// Makes the array sizes of members be visited as fixed constants.
	Detail::ScopedValue<bool> s(in_struct, true);
	TraversingVisitor::visit(strct);
}

// Visits the layout, initializer and array size itself rather than through the base traversal,
// because initializer and size are held to different kinds of constancy.
void ExpressionValidator::visit(VariableDeclaration& var)
{
	if(var.init_expression && var.init_expression->type && var.type_declaration)
	{
		if(var.init_expression->type!=var.type_declaration)
			error(var, format("Initializing a variable of type '%s' with an expression of incompatible type '%s'",
				var.type_declaration->name, var.init_expression->type->name));
		else if(var.array && !same_size(var.array_size.get(), get_array_size(*var.init_expression)))
			error(var, format("Initializing a variable of type '%s' with an expression of incompatible type '%s'",
				describe_type(*var.type_declaration, var.array_size.get()), describe_type(*var.init_expression)));
	}

	if(var.layout)
		var.layout->visit(*this);

	if(var.init_expression)
	{
		// A specialisation constant's default must be fixed, another constant may build on
		// specialisation constants, and a plain variable's initializer is unrestricted.
		ConstantKind kind = NOT_CONSTANT;
		if(var.constant)
			kind = (has_layout_qualifier(var.layout.get(), "constant_id") ? FIXED_CONSTANT : SPEC_CONSTANT);
		visit_constant(var.init_expression, kind);
	}
	if(var.array_size)
	{
		// A size that draws a diagnostic while being visited is not evaluated afterwards, so it is
		// not reported twice.
		std::size_t n_diagnostics = stage->diagnostics.size();
		// Struct members and variables with an interface need a fixed size; other arrays may be
		// sized by a specialisation constant.
		visit_constant(var.array_size, (in_struct || !var.interface.empty() ? FIXED_CONSTANT : SPEC_CONSTANT));
		if(stage->diagnostics.size()==n_diagnostics)
			check_array_size(var);
	}
}

void ExpressionValidator::check_array_size(VariableDeclaration& var)
{
	/* A size that only specialisation decides stays an expression; any
	other is written as a literal, so it must have a value. */
	if(var.source==-1 || SpecializationFinder::find(*var.array_size))
		return;
	SpirVConstantEvaluator::Value value;
	if(!SpirVConstantEvaluator::evaluate(*var.array_size, value) || value.components.size()!=1)
		return error(var, format("Array size of '%s' has no value that can be computed", var.name));
	const Variant& size = value.components.front();
	// An int is refused at 0 and below; an unsigned value can only fail by being 0.
	if((size.check_type<int>() && size.value<int>()<=0) || (size.check_type<unsigned>() && !size.value<unsigned>()))
		error(var, format("Array size of '%s' is not positive", var.name));
}

// The kind holds throughout the expression, so references, assignments and increments nested in it
// are judged by it.
void ExpressionValidator::visit_constant(NodePtr<Expression>& expr, ConstantKind kind)
{
	Detail::ScopedValue<ConstantKind> s(constant_expression, kind);
	visit(expr);
}

void ExpressionValidator::visit(FunctionDeclaration& func)
{
	// A built-in prototype has no expression: its parameters are plain names of types.
	if(func.source==-1 && func.body.body.empty())
		return;
	// Return statements find their expected type through this, and describe_read_only() uses it to
	// tell an "in" parameter from a stage input.
	Detail::ScopedValue<FunctionDeclaration*> s(current_function, &func);
	TraversingVisitor::visit(func);
}

void ExpressionValidator::visit(Conditional& cond)
{
	if(cond.condition && cond.condition->type && !is_kind(cond.condition->type, BasicTypeDeclaration::BOOL))
		error(cond, "Condition is not a boolean");
	TraversingVisitor::visit(cond);
}

void ExpressionValidator::visit(Iteration& iter)
{
	// A loop without a condition is accepted, and one whose condition has no type is passed over.
	if(iter.condition && iter.condition->type && !is_kind(iter.condition->type, BasicTypeDeclaration::BOOL))
		error(iter, "Loop condition is not a boolean");
	TraversingVisitor::visit(iter);
}

void ExpressionValidator::visit(Return& ret)
{
	// Without an enclosing function or a known return type there is nothing to compare with.
	TypeDeclaration* return_type = (current_function ? current_function->return_type_declaration : nullptr);
	if(return_type)
	{
		if(ret.expression)
		{
			// A value returned from a void function is caught here as well, since its type is not
			// void.
			if(ret.expression->type && ret.expression->type!=return_type)
				error(ret, format("Return expression type '%s' is incompatible with declared return type '%s'",
					ret.expression->type->name, return_type->name));
		}
		else if(!is_kind(return_type, BasicTypeDeclaration::VOID))
			error(ret, "Return statement without an expression in a function not returning 'void'");
	}
	TraversingVisitor::visit(ret);
}

} // namespace SL
} // namespace GL
} // namespace Qor
