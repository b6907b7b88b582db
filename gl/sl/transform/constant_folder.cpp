/*
 * Folds constant scalar expressions of a shader syntax tree into literals, operands first.
 * Visiting a NodePtr<Expression> clears the r_ fields, dispatches to the node and swaps in a
 * literal if the node reported a constant that is not one yet. Value and flags stay set for the
 * parent, which must copy them before it visits another operand. Operators and one-argument
 * constructors compute through fold_unary, fold_binary and convert, where an empty Variant means
 * there is no value and the expression stays. A loop variable's initial value is known only from
 * its initializer through the loop condition.
 */
#include "gl/sl/transform/constant_folder.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "core/lexical_cast.h"
#include "gl/sl/operator.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/* Integer arithmetic goes through unsigned values so that overflow wraps
instead of being undefined. */
unsigned to_bits(int v) { return static_cast<unsigned>(v); }
// Values above 2147483647 come out negative: 4294967295 becomes -1.
int from_bits(unsigned v) { return static_cast<int>(v); }

template<typename T>
bool is(const Variant& v) { return v.check_type<T>(); }

template<typename T>
T get(const Variant& v) { return v.value<T>(); }

// Gives an empty Variant for an operator that compares nothing, so that callers go on to
// arithmetic. A false result still counts as a value, which is why they test empty() and not the
// result.
template<typename T>
Variant compare(const std::string& op, T l, T r)
{
	if(op=="<") return l<r;
	if(op=="<=") return l<=r;
	if(op==">") return l>r;
	if(op==">=") return l>=r;
	if(op=="==") return l==r;
	if(op=="!=") return l!=r;
	return Variant();
}

Variant fold_unsigned(const std::string& op, unsigned l, unsigned r)
{
	Variant cmp = compare(op, l, r);
	if(!cmp.empty())
		return cmp;
	if(op=="&") return l&r;
	if(op=="|") return l|r;
	if(op=="^") return l^r;
	// The count is cut to its low five bits, since shifting a 32-bit value by 32 or more is
	// undefined in C++: a count of 33 shifts by 1.
	if(op=="<<") return l<<(r&31);
	if(op==">>") return l>>(r&31);
	// Division by zero has no value; the shader keeps it.
	if(op=="%") return (r ? Variant(l%r) : Variant());
	switch(op[0])
	{
	case '+': return l+r;
	case '-': return l-r;
	case '*': return l*r;
	case '/': return (r ? Variant(l/r) : Variant());
	}
	return Variant();
}

Variant fold_int(const std::string& op, int l, int r)
{
	Variant cmp = compare(op, l, r);
	if(!cmp.empty())
		return cmp;
	if(op=="&") return l&r;
	if(op=="|") return l|r;
	if(op=="^") return l^r;
	if(op=="<<") return from_bits(to_bits(l)<<(r&31));
	// Right shift of a negative value is arithmetic in the shader; spell it
	// out rather than rely on the host.
	if(op==">>")
	{
		unsigned s = r&31;
		// Complementing a negative value makes it non-negative, so the zeros shifted in turn into
		// ones when complemented back: for -8>>1, ~(-8) is 7, 7>>1 is 3 and ~3 is -4.
		return (l<0 ? from_bits(~(~to_bits(l)>>s)) : from_bits(to_bits(l)>>s));
	}
	// Division by zero and INT_MIN / -1 have no defined value.
	bool undefined = (r==0 || (l==INT32_MIN && r==-1));
	if(op=="%") return (undefined ? Variant() : Variant(l%r));
	switch(op[0])
	{
	case '+': return from_bits(to_bits(l)+to_bits(r));
	case '-': return from_bits(to_bits(l)-to_bits(r));
	case '*': return from_bits(to_bits(l)*to_bits(r));
	case '/': return (undefined ? Variant() : Variant(l/r));
	}
	return Variant();
}

Variant fold_float(const std::string& op, float l, float r)
{
	Variant cmp = compare(op, l, r);
	if(!cmp.empty())
		return cmp;
	// Keeps a longer token from being taken for the operator that its first character spells.
	if(op.size()>1)
		return Variant();
	switch(op[0])
	{
	case '+': return l+r;
	case '-': return l-r;
	case '*': return l*r;
	// Not guarded like the integer division: a zero divisor gives infinity or NaN, for which
	// make_token has no text, so the division stays in the tree.
	case '/': return l/r;
	}
	return Variant();
}

// Only the logical operators have a result; == and != on two bools come back empty and stay as
// written.
Variant fold_bool(const std::string& op, bool l, bool r)
{
	if(op=="&&") return l && r;
	if(op=="||") return l || r;
	if(op=="^^") return l!=r;
	return Variant();
}



// Token and value must describe the same constant, since visit(Literal) takes the value and does
// not parse the token.
NodePtr<Literal> make_literal(const std::string& token, const Variant& value)
{
	NodePtr<Literal> literal(new Literal);
	literal->source = 0;
	literal->line = 1;
	literal->token = token;
	literal->value = value;
	return literal;
}

} // namespace

Variant ConstantFolder::fold_unary(const std::string& token, const Variant& v)
{
	if(token=="!" && is<bool>(v))
		return !get<bool>(v);
	if(token=="~" && is<int>(v))
		return ~get<int>(v);
	if(token=="~" && is<unsigned>(v))
		return ~get<unsigned>(v);
	if(token=="-")
	{
		// Subtracting from an unsigned zero avoids overflow: -2147483648 negates to itself.
		if(is<int>(v))
			return from_bits(0u-to_bits(get<int>(v)));
		if(is<unsigned>(v))
			return 0u-get<unsigned>(v);
		if(is<float>(v))
			return -get<float>(v);
	}
	return Variant();
}

Variant ConstantFolder::fold_binary(const std::string& op, const Variant& left, const Variant& right)
{
	if(left.empty() || right.empty())
		return Variant();
	// A shift count may have either sign; only its bits matter.
	if((op=="<<" || op==">>") && is<int>(left) && is<unsigned>(right))
		return fold_int(op, get<int>(left), from_bits(get<unsigned>(right)));
	if((op=="<<" || op==">>") && is<unsigned>(left) && is<int>(right))
		return fold_unsigned(op, get<unsigned>(left), to_bits(get<int>(right)));
	// No implicit conversion is applied, so an int plus a float, as in 1+2.0, is not folded.
	if(left.type()!=right.type())
		return Variant();
	if(is<bool>(left))
		return fold_bool(op, get<bool>(left), get<bool>(right));
	if(is<int>(left))
		return fold_int(op, get<int>(left), get<int>(right));
	if(is<unsigned>(left))
		return fold_unsigned(op, get<unsigned>(left), get<unsigned>(right));
	if(is<float>(left))
		return fold_float(op, get<float>(left), get<float>(right));
	return Variant();
}

Variant ConstantFolder::convert(const Variant& v, const BasicTypeDeclaration& type)
{
	bool is_bool = is<bool>(v), is_int = is<int>(v), is_uint = is<unsigned>(v), is_float = is<float>(v);
	if(type.kind==BasicTypeDeclaration::BOOL)
	{
		if(is_bool) return v;
		if(is_int) return get<int>(v)!=0;
		if(is_uint) return get<unsigned>(v)!=0;
		if(is_float) return get<float>(v)!=0.0f;
	}
	else if(type.kind==BasicTypeDeclaration::INT && type.size==32)
	{
		if(is_bool) return (type.sign ? Variant(int(get<bool>(v))) : Variant(unsigned(get<bool>(v))));
		// Between signed and unsigned the bits are kept: int -1 becomes 4294967295u.
		if(is_int) return (type.sign ? Variant(get<int>(v)) : Variant(to_bits(get<int>(v))));
		if(is_uint) return (type.sign ? Variant(from_bits(get<unsigned>(v))) : Variant(get<unsigned>(v)));
		if(is_float)
		{
			// Values out of range (and NaN) have no defined conversion.
			double f = std::trunc(get<float>(v));
			// The bounds are compared in double, which holds them exactly. The float 2147483648 is
			// one past the upper bound and gives no value.
			if(type.sign)
				return (f>=-2147483648.0 && f<=2147483647.0 ? Variant(int(f)) : Variant());
			// Goes through a 64-bit integer so that negative values wrap: -1.5 truncates to -1 and
			// becomes 4294967295u.
			if(f>-4294967296.0 && f<4294967296.0)
				return static_cast<unsigned>(static_cast<std::int64_t>(f));
			return Variant();
		}
	}
	else if(type.kind==BasicTypeDeclaration::FLOAT && type.size==32)
	{
		if(is_bool) return (get<bool>(v) ? 1.0f : 0.0f);
		if(is_int) return static_cast<float>(get<int>(v));
		if(is_uint) return static_cast<float>(get<unsigned>(v));
		if(is_float) return v;
	}
	return Variant();
}

std::string ConstantFolder::make_token(const Variant& v)
{
	if(is<bool>(v))
		return (get<bool>(v) ? "true" : "false");
	if(is<int>(v))
		return lexical_cast<std::string>(get<int>(v));
	if(is<unsigned>(v))
		return lexical_cast<std::string>(get<unsigned>(v))+"u";
	if(is<float>(v) && std::isfinite(get<float>(v)))
	{
		/* The shortest text that reads back as the same float, so that folding
		the output again writes the same token. */
		float value = get<float>(v);
		char buf[32];
		// Nine significant digits tell any two finite floats apart, so the loop ends with an exact
		// text. One third fails at 6 and 7 digits and stops at 8 with 0.33333334.
		for(int digits=6; digits<=9; ++digits)
		{
			std::snprintf(buf, sizeof(buf), "%.*g", digits, value);
			if(std::strtof(buf, nullptr)==value)
				break;
		}
		std::string text = buf;
		// A whole number such as 2 would read back as an int, so it becomes 2.0; 1e+10 is already
		// a float by its exponent.
		if(text.find_first_of(".e")==std::string::npos)
			text += ".0";
		return text;
	}
	return std::string();
}

void ConstantFolder::set_result(Variant value)
{
	r_constant = !value.empty();
	r_constant_value = std::move(value);
	// A literal operand leaves r_literal set. Unless it is cleared, the 3 in -3 would keep the
	// whole expression from being replaced.
	if(r_constant)
		r_literal = false;
}

void ConstantFolder::visit(NodePtr<Expression>& expr)
{
	// A reference to an ordinary variable sets none of these fields, so values left by a sibling
	// would make it look constant.
	r_constant_value.clear();
	r_constant = false;
	r_literal = false;
	r_uses_iter_var = false;
	expr->visit(*this);
	// A value that depends on the loop variable holds only on entry to the loop, so it is passed
	// up to the parent but the node stays.
	if(!r_constant || r_literal || r_uses_iter_var)
		return;

	std::string token = make_token(r_constant_value);
	if(token.empty())
	{
		// Keeps the parent from folding over a value that has no literal, such as infinity.
		r_constant = false;
		return;
	}
	expr = make_literal(token, r_constant_value);
	note_folded();
}

void ConstantFolder::visit(Literal& literal)
{
	r_constant_value = literal.value;
	r_constant = true;
	r_literal = true;
}

void ConstantFolder::visit(VariableReference& ref)
{
	if(ref.declaration && ref.declaration==iteration_var)
	{
		r_constant_value = iteration_init_value;
		r_constant = true;
		r_uses_iter_var = true;
	}
}

void ConstantFolder::visit(MemberAccess& access)
{
	TraversingVisitor::visit(access);
	// The traversal leaves the state of the last operand visited; without the reset a parent would
	// take that operand's value for the value of the access.
	r_constant = false;
}

void ConstantFolder::visit(Swizzle& swizzle)
{
	TraversingVisitor::visit(swizzle);
	r_constant = false;
}

void ConstantFolder::visit(UnaryExpression& unary)
{
	visit(unary.expression);
	if(!r_constant || !unary.oper)
	{
		r_constant = false;
		return;
	}
	r_constant = false;
	set_result(fold_unary(unary.oper->token, r_constant_value));
}

void ConstantFolder::visit(BinaryExpression& binary)
{
	visit(binary.left);
	bool left_constant = r_constant;
	bool left_iter = r_uses_iter_var;
	Variant left = r_constant_value;

	visit(binary.right);
	// Visiting the right side cleared the flag. Without the left side's flag, i+1 in a loop
	// condition would be replaced by a literal of its first value.
	if(left_iter)
		r_uses_iter_var = true;
	if(!left_constant || !r_constant || !binary.oper)
	{
		// A left side that depends on the loop variable is excluded, as its entry value must not
		// be written into the tree.
		if(left_constant && !left_iter && !r_constant && binary.oper)
			reassociate(binary, left);
		r_constant = false;
		return;
	}
	r_constant = false;
	set_result(fold_binary(binary.oper->token, left, r_constant_value));
}

void ConstantFolder::reassociate(BinaryExpression& binary, const Variant& left)
{
	/* Where the grouping does not change the value, the output writes
	c1*(c2*x) as c1*c2*x, which reads back as (c1*c2)*x; folding it that way
	now keeps a second compile of the output unchanged. */
	auto* inner = dynamic_cast<BinaryExpression*>(binary.right.get());
	// Both operators must be the same associative one: 2*(3*x) qualifies, 2*(3+x) does not.
	if(binary.oper->assoc!=Operator::ASSOCIATIVE || !inner || inner->oper!=binary.oper)
		return;
	if(!can_regroup(binary, *inner))
		return;
	// The right side has been visited already, so whatever could be folded on its left is a
	// Literal by now.
	auto* literal = dynamic_cast<Literal*>(inner->left.get());
	if(!literal)
		return;
	Variant result = fold_binary(binary.oper->token, left, literal->value);
	std::string token = make_token(result);
	if(token.empty())
		return;
	// For 2*(3*x) the left side becomes 6, and x then takes the place of the inner product.
	binary.left = make_literal(token, result);
	// binary.right owns inner, so the operand is moved out before that pointer is overwritten;
	// inner must not be used afterwards.
	NodePtr<Expression> rest = std::move(inner->right);
	binary.right = std::move(rest);
	note_folded();
}

void ConstantFolder::visit(Assignment& assign)
{
	TraversingVisitor::visit(assign);
	r_constant = false;
}

void ConstantFolder::visit(TernaryExpression& ternary)
{
	TraversingVisitor::visit(ternary);
	// The operands are folded in place, but no branch is chosen here even when the condition is a
	// literal.
	r_constant = false;
}

void ConstantFolder::visit(FunctionCall& call)
{
	BasicTypeDeclaration* type = as_basic_type(call.type);
	// Covers conversions such as float(3). For a kind or size that convert does not handle, it
	// returns empty and the call stays.
	if(call.constructor && type && call.arguments.size()==1)
	{
		visit(call.arguments.front());
		bool was_constant = r_constant;
		r_constant = false;
		if(was_constant)
			set_result(convert(r_constant_value, *type));
		return;
	}
	TraversingVisitor::visit(call);
	r_constant = false;
}

void ConstantFolder::visit(VariableDeclaration& var)
{
	if(!in_iteration_init || !var.init_expression)
	{
		TraversingVisitor::visit(var);
		return;
	}
	visit(var.init_expression);
	if(r_constant)
	{
		// Remembered by address, so that only references to this very declaration get the value.
		iteration_var = &var;
		iteration_init_value = r_constant_value;
	}
}

void ConstantFolder::visit(FunctionDeclaration& func)
{
	if(is_bare_prototype(func))
		return;
	if(record && record->is_clean(BodyRecord::CONSTANT_FOLDER, func))
		return record->count_reuse();
	// Most functions have no parameter with parts to fold: nothing to keep.
	std::vector<const Node*> parameter_parts;
	// Two pointers are kept per parameter, the array size at 2*i and the initializer at 2*i+1, and
	// either may be null. A folded part gets a new node, which the comparison after the walk
	// notices.
	if(std::any_of(func.parameters.begin(), func.parameters.end(),
		[](const NodePtr<VariableDeclaration>& p){ return p->array_size || p->init_expression; }))
		for(const NodePtr<VariableDeclaration>& p: func.parameters)
			parameter_parts.insert(parameter_parts.end(), { p->array_size.get(), p->init_expression.get() });
	// Reset so that the flag tells about this function alone, and merged back at the end.
	// Otherwise one folded function would make later ones count as changed.
	bool folded_before = r_any_folded;
	r_any_folded = false;
	current_function = &func;
	enter(func.body);
	Block* saved_block = current_block;
	current_block = &func.body;
	for(NodePtr<VariableDeclaration>& p: func.parameters)
		p->visit(*this);
	// What folds in a statement depends on nothing outside it.
	const StatementSet* changed = (record ? record->find_changed_since_clean(BodyRecord::CONSTANT_FOLDER, func) : nullptr);
	if(changed)
		record->count_reuse();
	// Without a set of changed statements the whole body is walked; with one, only the top-level
	// statements in it.
	for(NodePtr<Statement>& st: func.body.body)
		if(!changed || changed->count(st.get()))
			st->visit(*this);
	current_block = saved_block;
	current_function = nullptr;
	// A folded parameter changes the declaration that callers read.
	for(std::size_t i=0; i<parameter_parts.size()/2; ++i)
		if(func.parameters[i]->array_size.get()!=parameter_parts[2*i] || func.parameters[i]->init_expression.get()!=parameter_parts[2*i+1])
			parameters_changed = true;
	if(record)
	{
		if(r_any_folded)
			record->changed(&func);
		else
			record->set_clean(BodyRecord::CONSTANT_FOLDER, func);
	}
	r_any_folded |= folded_before;
}

void ConstantFolder::note_folded()
{
	r_any_folded = true;
	// Outside a function there is nothing to credit, and only r_any_folded records the fold.
	if(current_function)
		changed_functions.insert(current_function);
}

void ConstantFolder::visit(Iteration& iter)
{
	iteration_var = nullptr;
	enter(iter.body);
	Block* saved_block = current_block;
	current_block = &iter.body;

	if(iter.init_statement)
	{
		// Tells visit(VariableDeclaration) to remember a constant initial value for the condition
		// below.
		in_iteration_init = true;
		iter.init_statement->visit(*this);
		in_iteration_init = false;
	}
	if(iter.condition)
	{
		// With i=3 on entry, i<3 is false here although the visit left it in place. With i=0 it is
		// true, which says nothing about later rounds, so it is kept.
		visit(iter.condition);
		// Only a condition false on entry is replaced; one that depends on
		// the loop variable stays as written.  A literal stays, resolved.
		if(r_constant && is<bool>(r_constant_value) && !get<bool>(r_constant_value) &&
			!dynamic_cast<Literal*>(iter.condition.get()))
		{
			iter.condition = make_literal("false", false);
			note_folded();
		}
	}
	// The body and the loop expression may change the variable or run after a change, so its
	// initial value must be forgotten before they are visited.
	iteration_var = nullptr;
	iter.body.visit(*this);
	if(iter.loop_expression)
		visit(iter.loop_expression);
	current_block = saved_block;
}

} // namespace SL
} // namespace GL
} // namespace Qor
