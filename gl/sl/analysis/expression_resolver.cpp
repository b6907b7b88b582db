/*
 * Works out the types of a shader's expressions from the leaves up, notes which of them can be
 * assigned to, and writes implicit conversions into the tree as constructor calls. The walk
 * gathers basic types as it meets them, so a type has to be declared ahead of the expressions that
 * need it. Expression visitors go through their operands first, then give the type they found to
 * set_result, while convert_to wraps an operand that must change type. Both raise flags, which the
 * walk of the stage's content separates by top statement to record where the changes were made.
 * Types are compared by address throughout.
 */
#include <cstring>
#include <typeinfo>
#include "gl/sl/analysis/detail/basic_type.h"
#include "gl/sl/analysis/detail/scoped_value.h"
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/analysis/resolve.h"
#include "gl/sl/operator.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

using Detail::basic;

bool is_scalar(const BasicTypeDeclaration& type)
{
	return type.kind==BasicTypeDeclaration::BOOL || type.kind==BasicTypeDeclaration::INT || type.kind==BasicTypeDeclaration::FLOAT;
}

/** 1 for a scalar int, the size of a vector, else 0. */
unsigned shift_count(const BasicTypeDeclaration& type)
{
	// Any other kind gives 0, which resolve_shift takes as not shiftable. The element type of a
	// vector is not looked at here; resolve_binary has already required integers on both sides.
	if(type.kind==BasicTypeDeclaration::INT)
		return 1;
	if(type.kind==BasicTypeDeclaration::VECTOR)
		return type.size;
	return 0;
}

unsigned columns(const BasicTypeDeclaration& type)
{
	// A matrix packs its columns in the low 16 bits of size and its rows above them: 2 columns and
	// 3 rows make 2|(3<<16), or 196610. A vector gives its size from both columns() and rows(), so
	// it acts as a row on the left of a product and as a column on the right.
	return (type.kind==BasicTypeDeclaration::VECTOR ? type.size : type.size&0xFFFF);
}

unsigned rows(const BasicTypeDeclaration& type)
{
	return (type.kind==BasicTypeDeclaration::VECTOR ? type.size : type.size>>16);
}

/** Whether the subscript indexes an array of samplers, images or blocks,
which older versions index by constant expressions alone. */
bool indexes_opaque_array(const BasicTypeDeclaration& array)
{
	// Looks through every level of an array of arrays, as what matters is what the innermost
	// elements are.
	TypeDeclaration* element = get_ultimate_base_type(array.base_type);
	if(as_image_type(element))
		return true;
	const StructDeclaration* strct = as_struct_type(element);
	// An array of plain structs has no block declaration and does not count, nor does one of input
	// or output blocks.
	return strct && strct->block_declaration &&
		(strct->block_declaration->interface=="uniform" || strct->block_declaration->interface=="buffer");
}

/** GLSL's constant expressions: literals, constants with an initialiser (a
const parameter has none) and what operators, constructors and built-in
functions make of them. */
bool is_constant_expression(const Expression& expr)
{
	if(dynamic_cast<const Literal*>(&expr))
		return true;
	// The presence of an initialiser is enough; the initialiser itself is not examined.
	if(const auto* ref = dynamic_cast<const VariableReference*>(&expr))
		return ref->declaration && ref->declaration->constant && ref->declaration->init_expression;
	if(const auto* access = dynamic_cast<const MemberAccess*>(&expr))
		return is_constant_expression(*access->left);
	if(const auto* swizzle = dynamic_cast<const Swizzle*>(&expr))
		return is_constant_expression(*swizzle->left);
	// An Assignment is also a BinaryExpression, so it has to be turned away before the test for
	// binaries below, which would accept `a = b` on its operands alone.
	if(dynamic_cast<const Assignment*>(&expr))
		return false;
	if(const auto* unary = dynamic_cast<const UnaryExpression*>(&expr))
	{
		// The second character tells `-x` from `--x`: increments and decrements write their
		// operand and so are not constant. A missing operator becomes an empty token, and the test
		// of token[0] then fails before token[1] is read.
		const char* token = (unary->oper ? unary->oper->token : "");
		return token[0] && token[1]!='+' && token[1]!='-' && is_constant_expression(*unary->expression);
	}
	if(const auto* binary = dynamic_cast<const BinaryExpression*>(&expr))
		return is_constant_expression(*binary->left) && is_constant_expression(*binary->right);
	if(const auto* ternary = dynamic_cast<const TernaryExpression*>(&expr))
		return is_constant_expression(*ternary->condition) && is_constant_expression(*ternary->true_expr) &&
			is_constant_expression(*ternary->false_expr);
	if(const auto* call = dynamic_cast<const FunctionCall*>(&expr))
	{
		// Constructors pass whether linked or not. Another call needs a linked declaration whose
		// source is -1, so an unlinked call is taken as not constant.
		if(!call->constructor && (!call->declaration || call->declaration->source!=-1))
			return false;
		for(const NodePtr<Expression>& a: call->arguments)
			if(!is_constant_expression(*a))
				return false;
		return true;
	}
	return false;
}

}

bool ExpressionResolver::apply(Stage& s, const FunctionScope* sc, const StatementSet* settled)
{
	stage = &s;
	scope = sc;
	// Statements are skipped as settled only in a walk limited to a scope; without one the whole
	// stage is visited.
	settled_statements = (sc ? settled : nullptr);
	changed = false;
	links_changed = false;
	names_changed = false;
	changes = ResolveChanges();
	link_bodies.clear();
	name_bodies.clear();
	names.reset();
	s.content.visit(*this);
	return changed;
}

BasicTypeDeclaration* ExpressionResolver::find_type(BasicTypeDeclaration::Kind kind, unsigned size, bool sign) const
{
	// The first match in order of declaration wins. Null means that no such type has been met so
	// far, and callers then leave the expression unresolved.
	for(BasicTypeDeclaration* t: basic_types)
		if(t->kind==kind && t->size==size && t->sign==sign)
			return t;
	return nullptr;
}

BasicTypeDeclaration* ExpressionResolver::find_type(BasicTypeDeclaration& element, BasicTypeDeclaration::Kind kind, unsigned size) const
{
	// Compares the element by address rather than by kind and size, so the result is built on
	// exactly the type passed in.
	for(BasicTypeDeclaration* t: basic_types)
		if(t->kind==kind && t->size==size && get_element_type(*t)==&element)
			return t;
	return nullptr;
}

BasicTypeDeclaration* ExpressionResolver::find_shaped_type(BasicTypeDeclaration& element, BasicTypeDeclaration& shape) const
{
	// A scalar shape needs no lookup, since the element type itself is the answer.
	if(is_vector_or_matrix(shape))
		return find_type(element, shape.kind, shape.size);
	return &element;
}

void ExpressionResolver::set_result(Expression& expr, TypeDeclaration* type, bool lvalue)
{
	// A null type leaves the expression as it was, with its former type and lvalue, and reports no
	// change. Callers can therefore pass on a failed lookup unchecked.
	if(!type)
		return;
	// The flag is raised for a real difference only, so resolving an expression again to the same
	// result does not count as a change.
	if(expr.type!=type || expr.lvalue!=lvalue)
		changed = true;
	expr.type = type;
	expr.lvalue = lvalue;
}

void ExpressionResolver::convert_to(NodePtr<Expression>& expr, TypeDeclaration& type)
{
	// Raises links_changed but not changed, which is why the walk of the top block tests both: a
	// converted initialiser or return value is reported through this flag alone.
	links_changed = true;
	auto* call = new FunctionCall;
	call->oper = &Operator::get_operator("(", Operator::POSTFIX);
	call->name = type.name;
	call->constructor = true;
	// The call gets its type at once, so the caller and later comparisons see the converted type
	// without visiting the new node.
	call->type = &type;
	// The operand has to move into the call before the slot is overwritten, or it would be lost.
	// The operand node stays the same object, but the slot now holds the call.
	call->arguments.push_back(std::move(expr));
	expr = NodePtr<Expression>(call);
}

void ExpressionResolver::visit(Block& block)
{
	Block* saved_block = current_block;
	Position saved_statement = current_statement;
	Block* saved_statement_block = statement_block;
	bool saved_header = in_loop_header;

	current_block = &block;
	statement_block = &block;
	in_loop_header = false;
	// Applies to the statements directly in the current function's body. Blocks nested in them are
	// walked in full.
	const StatementSet* settled = (current_function && &block==&current_function->body ? settled_statements : nullptr);
	// The flags are cleared ahead of each top statement, so that afterwards they speak for it
	// alone, and are then merged with what earlier statements raised. Nested blocks leave them to
	// accumulate.
	bool top_level = (&block==&stage->content);
	for_each_unsettled(block, settled, [&](Position i){
		current_statement = i;
		bool was_changed = changed;
		bool was_links_changed = links_changed;
		bool was_names_changed = names_changed;
		if(top_level)
			changed = links_changed = names_changed = false;
		(*i)->visit(*this);
		if(top_level)
		{
			// Which statement each change was made in.
			if(changed || links_changed)
			{
				changes.add(**i, false);
				// Only functions are listed as bodies, and a function gets into name_bodies only
				// if it is in link_bodies too.
				if(links_changed && typeid(**i)==typeid(FunctionDeclaration))
				{
					auto* func = static_cast<const FunctionDeclaration*>(i->get());
					link_bodies.push_back(func);
					if(names_changed)
						name_bodies.push_back(func);
				}
			}
			changed |= was_changed;
			links_changed |= was_links_changed;
			names_changed |= was_names_changed;
		}
	});

	current_block = saved_block;
	current_statement = saved_statement;
	statement_block = saved_statement_block;
	in_loop_header = saved_header;
}

void ExpressionResolver::visit(BasicTypeDeclaration& type)
{
	// Later lookups by find_type search this list, so a type is found only by expressions visited
	// after it.
	basic_types.push_back(&type);
}

void ExpressionResolver::visit(FunctionDeclaration& func)
{
	if(scope && !scope->count(&func))
		return;
	FunctionDeclaration* saved = current_function;
	current_function = &func;
	TraversingVisitor::visit(func);
	current_function = saved;
}

void ExpressionResolver::visit(Iteration& iter)
{
	// The initializer runs once before the loop, so temporaries may go before
	// the loop statement; the condition and loop expression run every time.
	Block* saved_block = current_block;
	bool saved_header = in_loop_header;
	// current_statement and statement_block still name the loop statement and the block around it,
	// while current_block is already the loop's body.
	current_block = &iter.body;
	if(iter.init_statement)
		iter.init_statement->visit(*this);
	in_loop_header = true;
	if(iter.condition)
		visit(iter.condition);
	// Put back before the body is walked, then set again for the loop expression. Leaving it set
	// would make what follows the loop look like part of a header.
	in_loop_header = saved_header;
	iter.body.visit(*this);
	in_loop_header = true;
	if(iter.loop_expression)
		visit(iter.loop_expression);
	in_loop_header = saved_header;
	current_block = saved_block;
}

void ExpressionResolver::visit(Literal& literal)
{
	// The likeliest first: a check that fails compares type names.
	BasicTypeDeclaration* type = nullptr;
	if(literal.value.check_type<float>())
		type = find_type(BasicTypeDeclaration::FLOAT, 32, true);
	else if(literal.value.check_type<int>())
		type = find_type(BasicTypeDeclaration::INT, 32, true);
	else if(literal.value.check_type<unsigned>())
		type = find_type(BasicTypeDeclaration::INT, 32, false);
	else if(literal.value.check_type<bool>())
		type = find_type(BasicTypeDeclaration::BOOL, 1, true);
	set_result(literal, type, false);
}

void ExpressionResolver::visit(VariableReference& ref)
{
	if(ref.declaration)
		set_result(ref, ref.declaration->type_declaration, true);
}

void ExpressionResolver::visit(MemberAccess& access)
{
	// The member is looked up in the type on the left.
	TypeDeclaration* left_type = access.left->type;
	TraversingVisitor::visit(access);
	// A different type on the left may hold another member of the same name, so both links and
	// names have to be redone, even if the access itself ends up with the same type.
	if(access.left->type!=left_type)
		links_changed = names_changed = true;
	if(access.declaration)
		set_result(access, access.declaration->type_declaration, access.left->lvalue);
}

void ExpressionResolver::visit(Swizzle& swizzle)
{
	TraversingVisitor::visit(swizzle);
	BasicTypeDeclaration* left = basic(swizzle.left->type);
	if(!left)
		return;
	BasicTypeDeclaration* element = get_element_type(*left);
	if(!element)
		return;
	// A single component has the element type, not a vector of one: `v.x` of a vec3 is a float,
	// while `v.xy` looks up the float vector of size 2. Either is assignable if the left side is.
	if(swizzle.count==1)
		set_result(swizzle, element, swizzle.left->lvalue);
	else if(left->kind==BasicTypeDeclaration::VECTOR)
		set_result(swizzle, find_type(*element, BasicTypeDeclaration::VECTOR, swizzle.count), swizzle.left->lvalue);
}

void ExpressionResolver::visit(UnaryExpression& unary)
{
	TraversingVisitor::visit(unary);
	BasicTypeDeclaration* type = basic(unary.expression->type);
	if(!type || !unary.oper)
		return;

	// The first character is enough to choose the case, so `++` and `--` are handled together with
	// unary plus and minus.
	char op = unary.oper->token[0];
	if(op=='!')
	{
		if(type->kind!=BasicTypeDeclaration::BOOL)
			return;
	}
	else if(op=='~')
	{
		if(type->kind!=BasicTypeDeclaration::INT)
			return;
	}
	else if(op=='+' || op=='-')
	{
		BasicTypeDeclaration* element = get_element_type(*type);
		if(!element || !is_integer_or_float(*element))
			return;
	}
	else
		return;

	// No result of an operator or an assignment is assignable: taken as one, `++(++x)` or
	// `++(x = y)` would evaluate its operand again for the store, once more at every level.
	set_result(unary, type, false);
}

void ExpressionResolver::visit(BinaryExpression& binary)
{
	TraversingVisitor::visit(binary);
	resolve_binary(binary, false);
	// Set on the source's tree, before the optimiser folds an index.
	if(!binary.variable_index && binary.type && binary.oper && binary.oper->token[0]=='[')
	{
		// Once set, the mark is not cleared or worked out again, so a later visit that finds the
		// index folded to a literal leaves it alone. `textures[i]` with a plain variable i sets
		// it; `textures[1]` does not.
		BasicTypeDeclaration* array = basic(binary.left->type);
		if(array && array->kind==BasicTypeDeclaration::ARRAY && indexes_opaque_array(*array))
			binary.variable_index = !is_constant_expression(*binary.right);
	}
}

void ExpressionResolver::visit(Assignment& assign)
{
	// The variable pass builds the target from what the left side holds.
	bool outer_links = links_changed;
	// Cleared so that after the left side is visited the flag tells of that side alone. The
	// earlier state is merged back before the right side, whose changes do not affect names.
	links_changed = false;
	visit(assign.left);
	names_changed |= links_changed;
	links_changed |= outer_links;
	visit(assign.right);
	if(assign.oper && std::strcmp(assign.oper->token, "="))
	{
		const Expression* target = assign.left.get();
		resolve_binary(assign, true);
		if(assign.left.get()!=target)
			names_changed = true;
		return;
	}

	TypeDeclaration* left = assign.left->type;
	TypeDeclaration* right = assign.right->type;
	if(!left || !right)
		return;
	if(left==right)
	{
		set_result(assign, left, false);
		return;
	}
	BasicTypeDeclaration* bl = basic(left);
	BasicTypeDeclaration* br = basic(right);
	// Converts only when the right type goes to the left one and not the other way round. An int
	// assigned to a float gets wrapped; a float assigned to an int is left unresolved.
	if(!bl || !br || can_convert_implicitly(*bl, *br) || !can_convert_implicitly(*br, *bl))
		return;
	convert_to(assign.right, *left);
	set_result(assign, left, false);
}

void ExpressionResolver::visit(TernaryExpression& ternary)
{
	TraversingVisitor::visit(ternary);
	BasicTypeDeclaration* cond = basic(ternary.condition->type);
	TypeDeclaration* t = ternary.true_expr->type;
	TypeDeclaration* f = ternary.false_expr->type;
	// The condition has to be a single bool; a vector of them leaves the expression without a
	// result.
	if(!cond || cond->kind!=BasicTypeDeclaration::BOOL || !t || !f)
		return;
	if(t==f)
	{
		set_result(ternary, t, false);
		return;
	}
	BasicTypeDeclaration* bt = basic(t);
	BasicTypeDeclaration* bf = basic(f);
	if(!bt || !bf)
		return;
	// The branch that can become the other's type is wrapped, so in `b ? 1 : 2.0` the 1 becomes a
	// float and so does the whole.
	if(can_convert_implicitly(*bt, *bf))
	{
		convert_to(ternary.true_expr, *bf);
		set_result(ternary, bf, false);
	}
	else if(can_convert_implicitly(*bf, *bt))
	{
		convert_to(ternary.false_expr, *bt);
		set_result(ternary, bt, false);
	}
}

void ExpressionResolver::visit(FunctionCall& call)
{
	// The overload is chosen by the argument types.
	std::size_t mark = argument_types.size();
	// argument_types is a stack shared by nested calls. For `f(g(x), y)` the outer call fills
	// entries 0 and 1, the inner one adds entry 2 and drops it again, and the outer one then
	// compares its own two entries. Each call must cut the stack back to its mark.
	for(const auto& arg: call.arguments)
		argument_types.push_back(arg->type);
	TraversingVisitor::visit(call);
	if(argument_types.size()-mark!=call.arguments.size())
		links_changed = true;
	else
		for(std::size_t i=0; i<call.arguments.size(); ++i)
			links_changed |= (call.arguments[i]->type!=argument_types[mark+i]);
	argument_types.resize(mark);
	FunctionDeclaration* decl = call.declaration;
	if(!decl)
	{
		if(call.constructor)
			visit_constructor(call);
		return;
	}

	if(decl->parameters.size()!=call.arguments.size())
		return;
	// Conversions are gathered first and made only once every argument is known to fit, so a call
	// that does not match is left with its arguments untouched.
	std::vector<std::size_t> conversions;
	for(std::size_t i=0; i<call.arguments.size(); ++i)
	{
		TypeDeclaration* arg = call.arguments[i]->type;
		TypeDeclaration* param = decl->parameters[i]->type_declaration;
		// Two null types are equal as well, but say nothing about a match, hence the second test.
		if(arg==param && arg)
			continue;
		if(!arg || !param)
			return;
		BasicTypeDeclaration* ba = basic(arg);
		BasicTypeDeclaration* bp = basic(param);
		// An image type is also accepted where the parameter has its base image type, and is
		// passed without a conversion.
		auto* image = as_image_type(arg);
		if(ba && bp && can_convert_implicitly(*ba, *bp) && !can_convert_implicitly(*bp, *ba))
			conversions.push_back(i);
		else if(!image || image->base_image!=param)
			return;
	}

	for(std::size_t i: conversions)
		convert_to(call.arguments[i], *decl->parameters[i]->type_declaration);
	set_result(call, decl->return_type_declaration, false);
}

void ExpressionResolver::convert_initializer(NodePtr<Expression>& expr, TypeDeclaration* type)
{
	if(!expr)
		return;
	BasicTypeDeclaration* target = basic(type);
	BasicTypeDeclaration* source = basic(expr->type);
	// Same one-way rule as for assignment. A mismatch it does not cover is left in place without
	// being reported here.
	if(target && source && target!=source && !can_convert_implicitly(*target, *source) && can_convert_implicitly(*source, *target))
		convert_to(expr, *target);
}

void ExpressionResolver::visit(VariableDeclaration& var)
{
	if(var.layout)
		var.layout->visit(*this);
	if(var.init_expression)
	{
		// The initialiser counts as constant only for a constant variable, while an array size
		// below does so for any.
		Detail::ScopedValue<bool> s(in_constant, var.constant);
		visit(var.init_expression);
	}
	if(var.array_size)
	{
		Detail::ScopedValue<bool> s(in_constant, true);
		visit(var.array_size);
	}
	convert_initializer(var.init_expression, var.type_declaration);
}

void ExpressionResolver::visit(Return& ret)
{
	TraversingVisitor::visit(ret);
	if(current_function)
		convert_initializer(ret.expression, current_function->return_type_declaration);
}

void ExpressionResolver::resolve_binary(BinaryExpression& binary, bool assign)
{
	if(!binary.oper)
		return;
	const char* token = binary.oper->token;
	char op = token[0];
	char op2 = token[1];

	BasicTypeDeclaration* left = basic(binary.left->type);
	BasicTypeDeclaration* right = basic(binary.right->type);
	if(!left || !right)
		return;

	if(op=='[')
	{
		// Subscripts are dealt with ahead of the arrays check, as this is the one operator here
		// that accepts an array. The index may be signed or unsigned, and the element is
		// assignable if the indexed value is.
		if((is_vector_or_matrix(*left) || left->kind==BasicTypeDeclaration::ARRAY) && right->kind==BasicTypeDeclaration::INT)
			set_result(binary, left->base_type, binary.left->lvalue);
		return;
	}
	if(left->kind==BasicTypeDeclaration::ARRAY || right->kind==BasicTypeDeclaration::ARRAY)
		return;

	BasicTypeDeclaration* el = get_element_type(*left);
	BasicTypeDeclaration* er = get_element_type(*right);
	if(!el || !er)
		return;

	// A shift has its left operand's type, whatever the sign of the count.
	if((op=='<' || op=='>') && op2==op)
	{
		// Settled before the conversions below are considered: `int << uint` would otherwise have
		// its left operand converted to match the count.
		if(el->kind==BasicTypeDeclaration::INT && er->kind==BasicTypeDeclaration::INT)
			resolve_shift(binary, *er);
		return;
	}

	// Codes for how the types meet: 3 the same, 1 left converts to right, 2 right converts to
	// left, 0 neither. c is for the whole operands and e, below, for their elements. For `ivec3 *
	// float` c is 0 and e is 1.
	int c = (left==right ? 3 : can_convert_implicitly(*left, *right) ? 1 : can_convert_implicitly(*right, *left) ? 2 : 0);
	if(assign && c==1 && el==er)
		return;
	int e = (el==er ? 3 : can_convert_implicitly(*el, *er) ? 1 : can_convert_implicitly(*er, *el) ? 2 : 0);
	// A compound assignment stores into its left operand, which therefore cannot be converted.
	// With an int i, `i += 1.5` has e 1 and stops here; with a float f, `f += 1` has c and e 2 and
	// has its right side converted.
	if(e==0 || (assign && e==1) || (assign && e==2 && c==1))
		return;

	// The second character keeps `<` and `<=` apart from shifts, which have returned already.
	bool relational = ((op=='<' || op=='>') && op2!=op);
	bool equality = ((op=='=' || op=='!') && op2=='=');
	if(relational || equality)
	{
		if(relational && (!is_integer_or_float(*el) || !is_integer_or_float(*er)))
			return;
		if(c==0 || assign)
			return;
		if(c==1)
			convert_to(binary.left, *right);
		else if(c==2)
			convert_to(binary.right, *left);
		set_result(binary, find_type(BasicTypeDeclaration::BOOL, 1, true), false);
	}
	else if(op2=='&' || op2=='|' || op2=='^')
	{
		// `&&`, `||` and `^^` are recognised by their second character, which is the terminator in
		// `&` and `=` in `&=`. This branch has to come before the one that looks at the first
		// character.
		if(left->kind!=BasicTypeDeclaration::BOOL || right->kind!=BasicTypeDeclaration::BOOL)
			return;
		set_result(binary, left, false);
	}
	else if(op=='%' || op=='&' || op=='|' || op=='^')
	{
		// Typed like arithmetic, on integers only; the token may be a compound assignment.
		if(el->kind!=BasicTypeDeclaration::INT || er->kind!=BasicTypeDeclaration::INT)
			return;
		resolve_arithmetic(binary, assign, c, e);
	}
	else if(op=='+' || op=='-' || op=='*' || op=='/')
	{
		if(!is_integer_or_float(*el) || !is_integer_or_float(*er))
			return;
		resolve_arithmetic(binary, assign, c, e);
	}
}

void ExpressionResolver::resolve_shift(BinaryExpression& binary, BasicTypeDeclaration& er)
{
	BasicTypeDeclaration* left = basic(binary.left->type);
	BasicTypeDeclaration* right = basic(binary.right->type);
	unsigned lc = shift_count(*left);
	unsigned rc = shift_count(*right);
	// A scalar takes a scalar count only; a vector takes a scalar or a vector of its own size.
	// `int << ivec2` is refused, `ivec3 << ivec3` accepted.
	if(!lc || (lc==1 && rc!=1) || (lc>1 && rc>1 && lc!=rc) || !rc)
		return;

	// The count keeps its sign; a scalar count for a vector is widened, as the generated code needs equal shapes.
	if(lc>1 && rc==1)
	{
		// Built on the count's own element type: for `ivec3 << uint` the count becomes a uvec3.
		// The left operand is untouched, so this holds for `<<=` as well.
		BasicTypeDeclaration* widened = find_type(er, BasicTypeDeclaration::VECTOR, lc);
		if(!widened)
			return;
		convert_to(binary.right, *widened);
	}
	set_result(binary, left, false);
}

void ExpressionResolver::resolve_arithmetic(BinaryExpression& binary, bool assign, int c, int e)
{
	BasicTypeDeclaration* left = basic(binary.left->type);
	BasicTypeDeclaration* right = basic(binary.right->type);
	BasicTypeDeclaration* el = get_element_type(*left);
	BasicTypeDeclaration* er = get_element_type(*right);
	char op = binary.oper->token[0];
	BasicTypeDeclaration* result = nullptr;

	// Two vectors do not come here but are multiplied by component further down, as are matrices
	// under operators other than `*`.
	if(op=='*' && is_vector_or_matrix(*left) && is_vector_or_matrix(*right) &&
		(left->kind==BasicTypeDeclaration::MATRIX || right->kind==BasicTypeDeclaration::MATRIX))
	{
		// Linear algebra.
		if(columns(*left)!=rows(*right))
			return;
		// The element both sides end up with. For a matrix of 2 columns and 3 rows times a vec2,
		// columns and rows agree at 2 and the result is a vector of 3.
		BasicTypeDeclaration* element = (e==1 ? er : el);
		if(left->kind==BasicTypeDeclaration::VECTOR)
			result = find_type(*element, BasicTypeDeclaration::VECTOR, columns(*right));
		else if(right->kind==BasicTypeDeclaration::VECTOR)
			result = find_type(*element, BasicTypeDeclaration::VECTOR, rows(*left));
		else
			result = find_type(*element, BasicTypeDeclaration::MATRIX, columns(*right)|(rows(*left)<<16));
		// A compound product must have exactly the left operand's type: `vec3 *= mat3` passes, but
		// a product of another shape could not be stored. Nothing has been converted yet, so
		// returning leaves the tree as it was.
		if(!result || (assign && result!=left))
			return;
		if(c==1)
			convert_to(binary.left, *right);
		else if(c==2)
			convert_to(binary.right, *left);
		else if(e==1 || e==2)
		{
			// Shapes differ here, so the side keeps its own shape and changes only its element
			// type. In `ivec3 * mat3` e is 1, and the left side becomes a vec3.
			NodePtr<Expression>& side = (e==1 ? binary.left : binary.right);
			BasicTypeDeclaration* converted = find_shaped_type(*(e==1 ? er : el), *(e==1 ? left : right));
			if(!converted)
				return;
			convert_to(side, *converted);
		}
	}
	else if(c!=0)
	{
		if(c==1)
		{
			if(assign)
				return;
			convert_to(binary.left, *right);
			result = right;
		}
		else
		{
			// With c 3 the types are the same and nothing is wrapped.
			if(c==2)
				convert_to(binary.right, *left);
			result = left;
		}
	}
	else if(is_scalar(*left) && is_vector_or_matrix(*right))
	{
		// The result has the vector's or matrix's shape, which a scalar on the left could not
		// hold.
		if(assign)
			return;
		result = right;
		// The whole right side is converted when its element gives way: `float * ivec3` turns it
		// into a vec3. In `int * vec3` the scalar is converted instead.
		if(e==2)
		{
			result = find_type(*el, right->kind, right->size);
			if(!result)
				return;
			convert_to(binary.right, *result);
		}
		else if(e==1)
			convert_to(binary.left, *er);
	}
	else if(is_vector_or_matrix(*left) && is_scalar(*right))
	{
		result = left;
		// Not reached by a compound assignment, since resolve_binary returns for e 1, so the
		// target is not wrapped here. `ivec3 * float` converts the vector to a vec3, and `vec3 *
		// int` the scalar to a float.
		if(e==1)
		{
			result = find_type(*er, left->kind, left->size);
			if(!result)
				return;
			convert_to(binary.left, *result);
		}
		else if(e==2)
			convert_to(binary.right, *el);
	}
	else
		return;

	set_result(binary, result, false);
}

} // namespace SL
} // namespace GL
} // namespace Qor
