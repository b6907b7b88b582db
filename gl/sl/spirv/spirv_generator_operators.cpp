/*
 * Turns unary, binary and ternary expressions into SPIR-V instructions. Operands are visited
 * first, each leaving its id in r_expression_result_id; the opcode then follows from the
 * operator's token and the element kind of the operand, and the result's id is left in the same
 * field. Most arithmetic instructions do not take matrices, so these are split into columns,
 * worked on one by one and rebuilt. A constant expression is folded where possible and otherwise
 * limited to bool and int operands. Where evaluation has to be conditional, the code branches and
 * joins the values with OpPhi.
 */
#include <cstring>
#include <string>
#include <typeinfo>
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/errors.h"
#include "gl/sl/operator.h"
#include "gl/sl/spirv/spirv_constants.h"
#include "gl/sl/spirv/spirv_generator.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

using namespace SpirV;

namespace {

// Throws std::bad_cast for a type that is not basic, so callers can use the result without a
// check.
BasicTypeDeclaration& get_basic_type(Expression& expr)
{
	if(!expr.type)
		throw internal_error("expression without type");
	BasicTypeDeclaration* basic = expr.type->as_basic();
	if(!basic)
		throw std::bad_cast();
	return *basic;
}

// VOID stands for a type without an element type. It matches none of the bool, int and float
// cases, so operators reject it.
BasicTypeDeclaration::Kind get_element_kind(BasicTypeDeclaration& type)
{
	BasicTypeDeclaration* element = get_element_type(type);
	return element ? element->kind : BasicTypeDeclaration::VOID;
}

bool is_signed(BasicTypeDeclaration& type)
{
	BasicTypeDeclaration* element = get_element_type(type);
	return element && element->sign;
}

/* Finds what makes evaluating an operand observable: calls, stores and
subscripts, which may read out of bounds when a guard before them fails. */
class EffectFinder: public TraversingVisitor
{
public:
	bool found = false;

	using TraversingVisitor::visit;
	void visit(FunctionCall& call) override
	{
		// Any call other than a constructor counts, built-in or not. A constructor is harmless by
		// itself, but its arguments are still searched.
		if(!call.constructor)
			found = true;
		TraversingVisitor::visit(call);
	}
	void visit(Assignment&) override { found = true; }
	void visit(UnaryExpression& unary) override
	{
		if(is_increment(unary.oper))
			found = true;
		TraversingVisitor::visit(unary);
	}
	void visit(BinaryExpression& binary) override
	{
		if(binary.oper && !std::strcmp(binary.oper->token, "["))
			found = true;
		TraversingVisitor::visit(binary);
	}
};

}

void SpirVGenerator::visit(UnaryExpression& unary)
{
	if(composite_access)
		return visit_isolated(unary);
	if(constant_expression && write_folded_constant(unary))
		return;

	std::string token = (unary.oper ? unary.oper->token : "");
	// Matches exactly "++" and "--", the operators that write their operand back.
	bool step = (token.size()==2 && token[0]==token[1] && (token[0]=='+' || token[0]=='-'));
	if(step && constant_expression)
		throw internal_error("increment or decrement in constant expression");
	// The target of an increment is found once, and loaded and stored through.
	Target target;
	Id value;
	if(step)
	{
		target = resolve_target(*unary.expression);
		value = load_target(target);
	}
	else
	{
		unary.expression->visit(*this);
		value = r_expression_result_id;
	}
	// Unary plus changes nothing: the operand's id and its r_constant_result stay in place as the
	// result.
	if(token=="+")
		return;

	BasicTypeDeclaration& type = get_basic_type(*unary.expression);
	BasicTypeDeclaration::Kind element = get_element_kind(type);
	if(constant_expression && element!=BasicTypeDeclaration::BOOL && element!=BasicTypeDeclaration::INT)
		throw internal_error("invalid operands for constant unary expression");
	r_constant_result = false;
	Id type_id = lookup(*unary.type).first;

	if(token=="!")
		r_expression_result_id = write_expression(OpLogicalNot, type_id, value);
	else if(token=="~")
		r_expression_result_id = write_expression(OpNot, type_id, value);
	else if(token=="-")
		r_expression_result_id = write_negation(type, type_id, value, element==BasicTypeDeclaration::INT);
	else if(step)
	{
		bool increment = (token[0]=='+');
		std::uint16_t opcode;
		Id one;
		BasicTypeDeclaration* scalar = get_element_type(type);
		if(element==BasicTypeDeclaration::INT)
		{
			opcode = (increment ? OpIAdd : OpISub);
			// The constant must have the operand's own element type, so an unsigned operand needs
			// an unsigned 1.
			one = get_constant_id(lookup(*scalar).first, (scalar->sign ? Variant(1) : Variant(1U)));
		}
		else if(element==BasicTypeDeclaration::FLOAT)
		{
			opcode = (increment ? OpFAdd : OpFSub);
			one = get_constant_id(lookup(*scalar).first, 1.0f);
		}
		else
			throw internal_error("invalid increment/decrement");
		// The instruction works component by component and wants operands of equal type, so a vec3
		// is stepped by a vector of three ones.
		if(type.kind==BasicTypeDeclaration::VECTOR)
			one = get_vector_constant_id(type_id, type.size, one);

		Id result = write_expression(opcode, type_id, value, one);
		store_target(target, result);
		// The prefix form yields the new value and the postfix form the one loaded before the
		// step. With i at 5, ++i gives 6 and i++ gives 5, while 6 is stored in both cases.
		r_expression_result_id = (unary.oper->type==Operator::PREFIX ? result : value);
	}
	else
		throw internal_error("unknown unary operator");
	r_constant_result = false;
}

// OpSNegate and OpFNegate take scalars and vectors but no matrices, so a matrix is negated column
// by column and put together again.
SpirVGenerator::Id SpirVGenerator::write_negation(BasicTypeDeclaration& type, Id type_id, Id value, bool integer)
{
	std::uint16_t opcode = (integer ? OpSNegate : OpFNegate);
	if(type.kind!=BasicTypeDeclaration::MATRIX)
		return write_expression(opcode, type_id, value);

	// A matrix packs its dimensions into size: columns in the low 16 bits, rows in the high 16. A
	// size of 0x30002 means 2 columns of 3 components.
	unsigned n = type.size&0xFFFF;
	Id column_type_id = lookup(*type.base_type).first;
	std::vector<Id> columns(n);
	write_deconstruct(column_type_id, value, columns.data(), n);
	for(Id& c: columns)
		c = write_expression(opcode, column_type_id, c);
	return write_construct(type_id, columns.data(), n);
}

void SpirVGenerator::visit(BinaryExpression& binary)
{
	std::string token = (binary.oper ? binary.oper->token : "");
	// Subscripts are handled before the composite_access test because they extend an access chain:
	// in a[i][j] the inner a[i] is visited with composite_access set and adds its index to the
	// same chain. The 0 passed as index is replaced by the id of the evaluated subscript.
	if(token=="[")
	{
		if(constant_expression && !composite_access && write_folded_constant(binary))
			return;
		visit_composite(*binary.left, 0, get_expression_type_id(binary), binary.right.get());
		return;
	}
	if(composite_access)
		return visit_isolated(binary);
	if(target_access)
		throw internal_error("invalid binary expression in assignment target");
	if(constant_expression && write_folded_constant(binary))
		return;

	BasicTypeDeclaration::Kind element = get_element_kind(get_basic_type(*binary.left));
	if(constant_expression && element!=BasicTypeDeclaration::BOOL && element!=BasicTypeDeclaration::INT)
		throw internal_error("invalid operands for constant binary expression");

	// A right side without effects can be evaluated regardless, which saves two blocks. Otherwise
	// it may run only if the left side has not settled the result.
	if(!constant_expression && (token=="&&" || token=="||"))
	{
		EffectFinder finder;
		binary.right->visit(finder);
		if(finder.found)
			return visit_short_circuit(binary, token=="&&");
	}

	binary.left->visit(*this);
	Id a = r_expression_result_id;
	binary.right->visit(*this);
	Id b = r_expression_result_id;
	r_expression_result_id = write_binary(binary, token, a, b);
	r_constant_result = false;
}

// Also serves compound assignments, which pass tokens such as "+=" or "<<=" together with already
// loaded values. The tests therefore look at the first two characters where they can: "+=" selects
// addition by its '+', and "<<=" is a shift because both characters match. The order matters too,
// as "&&", "||" and "^^" must be caught before the bitwise operators that share their first
// character.
SpirVGenerator::Id SpirVGenerator::write_binary(BinaryExpression& binary, const std::string& token, Id a, Id b)
{
	BasicTypeDeclaration& left = get_basic_type(*binary.left);
	BasicTypeDeclaration& right = get_basic_type(*binary.right);
	BasicTypeDeclaration::Kind element = get_element_kind(left);
	bool sign = is_signed(left);
	Id type_id = lookup(*binary.type).first;

	bool is_int = (element==BasicTypeDeclaration::INT);
	bool is_float = (element==BasicTypeDeclaration::FLOAT);
	char c0 = token.empty() ? 0 : token[0];
	char c1 = token.size()>1 ? token[1] : 0;
	std::uint16_t opcode = 0;

	// Equal first and second characters mean a shift, which is handled further down.
	if((c0=='<' || c0=='>') && c1!=c0)
	{
		if(!is_int && !is_float)
			throw internal_error("unknown binary operator");
		bool equal = (c1=='=');
		if(c0=='<')
			opcode = (is_float ? (equal ? OpFOrdLessThanEqual : OpFOrdLessThan) :
				sign ? (equal ? OpSLessThanEqual : OpSLessThan) : (equal ? OpULessThanEqual : OpULessThan));
		else
			opcode = (is_float ? (equal ? OpFOrdGreaterThanEqual : OpFOrdGreaterThan) :
				sign ? (equal ? OpSGreaterThanEqual : OpSGreaterThan) : (equal ? OpUGreaterThanEqual : OpUGreaterThan));
		return write_expression(opcode, type_id, a, b);
	}
	if((c0=='=' || c0=='!') && c1=='=')
		return write_equality(c0=='=', left, type_id, a, b);
	if(token=="&&" || token=="||" || token=="^^")
	{
		if(element!=BasicTypeDeclaration::BOOL)
			throw internal_error("unknown binary operator");
		opcode = (c0=='&' ? OpLogicalAnd : c0=='|' ? OpLogicalOr : OpLogicalNotEqual);
		return write_expression(opcode, type_id, a, b);
	}
	if(c0=='&' || c0=='|' || c0=='^' || c0=='%' || ((c0=='<' || c0=='>') && c1==c0))
	{
		if(!is_int)
			throw internal_error("unknown binary operator");
		switch(c0)
		{
		case '&': opcode = OpBitwiseAnd; break;
		case '|': opcode = OpBitwiseOr; break;
		case '^': opcode = OpBitwiseXor; break;
		case '<': opcode = OpShiftLeftLogical; break;
		case '>': opcode = (sign ? OpShiftRightArithmetic : OpShiftRightLogical); break;
		default: opcode = (sign ? OpSMod : OpUMod); break;
		}
		// The resolver widens a shift count itself; the others may mix a scalar and a vector.
		if(c0=='<' || c0=='>')
			return write_expression(opcode, type_id, a, b);
		return write_arithmetic(opcode, left, right, type_id, a, b);
	}
	if(c0=='+' || c0=='-' || c0=='*' || c0=='/')
	{
		if(is_float && c0=='*')
			return write_float_multiply(left, right, type_id, a, b);
		// For other element kinds opcode stays 0, which write_arithmetic rejects.
		if(is_int)
			opcode = (c0=='+' ? OpIAdd : c0=='-' ? OpISub : c0=='*' ? OpIMul : sign ? OpSDiv : OpUDiv);
		else if(is_float)
			opcode = (c0=='+' ? OpFAdd : c0=='-' ? OpFSub : OpFDiv);
		return write_arithmetic(opcode, left, right, type_id, a, b);
	}
	throw internal_error("unknown binary operator");
}

// The result is one bool whatever the operand type. Components are compared separately and then
// reduced: == needs OpAll, while != needs OpAny, as a single differing component is enough.
// Comparing (1,2) with (1,3) by != gives (false,true), which reduces to true.
SpirVGenerator::Id SpirVGenerator::write_equality(bool equal, BasicTypeDeclaration& type, Id type_id, Id a, Id b)
{
	BasicTypeDeclaration::Kind element = get_element_kind(type);
	std::uint16_t compare;
	if(element==BasicTypeDeclaration::BOOL)
		compare = (equal ? OpLogicalEqual : OpLogicalNotEqual);
	else if(element==BasicTypeDeclaration::INT)
		compare = (equal ? OpIEqual : OpINotEqual);
	else if(element==BasicTypeDeclaration::FLOAT)
		compare = (equal ? OpFOrdEqual : OpFOrdNotEqual);
	else
		throw internal_error("unknown binary operator");
	std::uint16_t reduce = (equal ? OpAll : OpAny);

	if(type.kind==BasicTypeDeclaration::VECTOR)
	{
		Id bools = get_standard_type_id(BasicTypeDeclaration::BOOL, type.size);
		return write_expression(reduce, type_id, write_expression(compare, bools, a, b));
	}
	if(type.kind==BasicTypeDeclaration::MATRIX)
	{
		unsigned n = type.size&0xFFFF;
		Id column_type_id = lookup(*type.base_type).first;
		// The first reduction works within a column, so its bool vector has one component per row;
		// the second works across columns and has one per column. A matrix of 2 columns and 3 rows
		// uses two vectors of 3 bools, then one vector of 2.
		Id bools = get_standard_type_id(BasicTypeDeclaration::BOOL, type.size>>16);
		std::vector<Id> ca(n), cb(n), results(n);
		write_deconstruct(column_type_id, a, ca.data(), n);
		write_deconstruct(column_type_id, b, cb.data(), n);
		for(unsigned i=0; i<n; ++i)
			results[i] = write_expression(reduce, type_id, write_expression(compare, bools, ca[i], cb[i]));
		Id columns = write_construct(get_standard_type_id(BasicTypeDeclaration::BOOL, n), results.data(), n);
		return write_expression(reduce, type_id, columns);
	}
	if(type.base_type)
		throw internal_error("unsupported types for non-scalar equality comparison");
	return write_expression(compare, type_id, a, b);
}

// Multiplication has dedicated instructions for each pairing of shapes, so nothing is widened
// here. Two vectors multiply by component, whereas two matrices, or a matrix and a vector, give
// the linear algebra product. The scalar is the last operand of OpVectorTimesScalar and
// OpMatrixTimesScalar, so a and b trade places when the scalar is on the left.
SpirVGenerator::Id SpirVGenerator::write_float_multiply(BasicTypeDeclaration& left, BasicTypeDeclaration& right,
	Id type_id, Id a, Id b)
{
	using K = BasicTypeDeclaration;
	bool ls = !left.base_type, rs = !right.base_type;
	if(ls && rs)
	{
		if(left.kind!=right.kind)
			throw internal_error("unknown binary operator");
		return write_expression(OpFMul, type_id, a, b);
	}
	if(left.kind==K::VECTOR && right.kind==K::VECTOR)
		return write_expression(OpFMul, type_id, a, b);
	if(left.kind==K::VECTOR && rs)
		return write_expression(OpVectorTimesScalar, type_id, a, b);
	if(ls && right.kind==K::VECTOR)
		return write_expression(OpVectorTimesScalar, type_id, b, a);
	if(left.kind==K::MATRIX && right.kind==K::MATRIX)
		return write_expression(OpMatrixTimesMatrix, type_id, a, b);
	if(left.kind==K::MATRIX && right.kind==K::VECTOR)
		return write_expression(OpMatrixTimesVector, type_id, a, b);
	if(left.kind==K::VECTOR && right.kind==K::MATRIX)
		return write_expression(OpVectorTimesMatrix, type_id, a, b);
	if(left.kind==K::MATRIX && rs)
		return write_expression(OpMatrixTimesScalar, type_id, a, b);
	if(ls && right.kind==K::MATRIX)
		return write_expression(OpMatrixTimesScalar, type_id, b, a);
	throw internal_error("unknown binary operator");
}

// Applies an opcode component by component to operands whose shapes may differ. Operands of one
// kind that are not matrices go straight into one instruction, two matrices are paired by column,
// and a scalar beside a vector or matrix is repeated to fill a vector first. An opcode of 0 means
// that the element kind has no such operation.
SpirVGenerator::Id SpirVGenerator::write_arithmetic(std::uint16_t opcode, BasicTypeDeclaration& left,
	BasicTypeDeclaration& right, Id type_id, Id a, Id b)
{
	using K = BasicTypeDeclaration;
	bool lc = left.base_type, rc = right.base_type;
	if(lc==rc && left.kind!=K::MATRIX && right.kind!=K::MATRIX)
	{
		if(left.kind!=right.kind || !opcode)
			throw internal_error("unknown binary operator");
		return write_expression(opcode, type_id, a, b);
	}
	if(left.kind==K::MATRIX && right.kind==K::MATRIX)
	{
		// A componentwise product would be the wrong answer for matrices, so it is refused instead
		// of being written by column.
		if(opcode==OpIMul)
			throw internal_error("non-float matrix multiplication");
		if(!opcode)
			throw internal_error("unknown binary operator");
		unsigned n = left.size&0xFFFF;
		Id column_type_id = lookup(*left.base_type).first;
		std::vector<Id> ca(n), cb(n);
		write_deconstruct(column_type_id, a, ca.data(), n);
		write_deconstruct(column_type_id, b, cb.data(), n);
		for(unsigned i=0; i<n; ++i)
			ca[i] = write_expression(opcode, column_type_id, ca[i], cb[i]);
		return write_construct(type_id, ca.data(), n);
	}
	if(lc && rc)
		throw internal_error("unknown binary operator");
	if(!opcode)
		throw internal_error("unknown binary operator");

	// A scalar meets a vector or a matrix: it is widened to a vector first.
	BasicTypeDeclaration& composite = (lc ? left : right);
	BasicTypeDeclaration& widened_type = (composite.kind==K::MATRIX ?
		dynamic_cast<BasicTypeDeclaration&>(*composite.base_type) : composite);
	Id widened_type_id = lookup(widened_type).first;
	// The scalar is whichever side is not composite. For 1.0-m, where m has 2 columns of 3
	// components, three copies of 1.0 make the widened vector and each of the 2 columns is
	// subtracted from it.
	std::vector<Id> copies(widened_type.size, (lc ? b : a));
	Id widened = write_construct(widened_type_id, copies.data(), copies.size());

	// Operand order is kept in both forms, since subtraction, division and remainder depend on it.
	if(composite.kind!=K::MATRIX)
		return (lc ? write_expression(opcode, type_id, a, widened) : write_expression(opcode, type_id, widened, b));

	unsigned n = composite.size&0xFFFF;
	std::vector<Id> columns(n);
	write_deconstruct(widened_type_id, (lc ? a : b), columns.data(), n);
	for(Id& c: columns)
		c = (lc ? write_expression(opcode, widened_type_id, c, widened) :
			write_expression(opcode, widened_type_id, widened, c));
	return write_construct(type_id, columns.data(), n);
}

// Evaluates the right side in a block that is entered only when the left side leaves the result
// open. For && a false left side jumps to the merge block, and for || a true one does.
void SpirVGenerator::visit_short_circuit(BinaryExpression& binary, bool is_and)
{
	binary.left->visit(*this);
	Id a = r_expression_result_id;
	Id type_id = lookup(*binary.type).first;

	Id right_label = new_id();
	Id merge_label = new_id();
	// OpPhi must name the blocks that actually branch to the merge. The left side may have opened
	// blocks of its own, so the current one is noted after it has been visited.
	Id left_block = writer.get_open_block();
	writer.write_op(content.function_body, OpSelectionMerge, merge_label, SelectionControlNone);
	writer.write_op(content.function_body, OpBranchConditional, a,
		(is_and ? right_label : merge_label), (is_and ? merge_label : right_label));

	// These are the values on the path that skips the right side; anything the right side stores
	// must be reconciled with them at the merge.
	std::map<VariableDeclaration*, Id> before = variable_values;
	writer.begin_block(right_label);
	binary.right->visit(*this);
	Id b = r_expression_result_id;
	// A nested && or ?: may have left a block other than right_label open, and that is the block
	// OpPhi has to name.
	Id right_block = writer.get_open_block();
	writer.begin_block(merge_label);
	merge_variable_values(before, right_label);

	// Where the right side was skipped, the left side is the result.
	r_expression_result_id = new_id();
	writer.begin_op(content.function_body, OpPhi, 7);
	writer.write(type_id);
	writer.write(r_expression_result_id);
	writer.write(a);
	writer.write(left_block);
	writer.write(b);
	writer.write(right_block);
	writer.end_op(OpPhi);
	r_constant_result = false;
}

void SpirVGenerator::visit(TernaryExpression& ternary)
{
	if(composite_access)
		return visit_isolated(ternary);
	if(constant_expression && write_folded_constant(ternary))
		return;

	Id type_id = get_expression_type_id(ternary);
	// Constants are written outside any block, so no branch is possible: both choices are
	// evaluated and OpSelect picks one.
	if(constant_expression)
	{
		ternary.condition->visit(*this);
		Id c = r_expression_result_id;
		ternary.true_expr->visit(*this);
		Id x = r_expression_result_id;
		ternary.false_expr->visit(*this);
		Id y = r_expression_result_id;
		r_expression_result_id = begin_expression(OpSelect, type_id, 3);
		writer.write(c);
		writer.write(x);
		writer.write(y);
		end_expression(OpSelect);
		r_constant_result = false;
		return;
	}

	ternary.condition->visit(*this);
	Id c = r_expression_result_id;
	Id true_label = new_id();
	Id false_label = new_id();
	Id merge_label = new_id();
	writer.write_op(content.function_body, OpSelectionMerge, merge_label, SelectionControlNone);
	writer.write_op(content.function_body, OpBranchConditional, c, true_label, false_label);

	std::map<VariableDeclaration*, Id> other = variable_values;
	writer.begin_block(true_label);
	ternary.true_expr->visit(*this);
	Id x = r_expression_result_id;
	Id true_block = writer.get_open_block();
	writer.write_op(content.function_body, OpBranch, merge_label);

	// The false side starts from the values cached before the choice, because ids made on the true
	// side do not exist on this path. The values of the true side move into other for the merge.
	variable_values.swap(other);
	writer.begin_block(false_label);
	ternary.false_expr->visit(*this);
	Id y = r_expression_result_id;
	// OpPhi needs both values in the type of the result, and arrays that look alike may have
	// different type ids. The copy has to be made while the false side's block is still open.
	if(BasicTypeDeclaration* basic = as_basic_type(ternary.type); basic && basic->kind==BasicTypeDeclaration::ARRAY)
		y = copy_logical(y, get_expression_type_id(*ternary.false_expr), type_id);
	Id false_block = writer.get_open_block();
	writer.begin_block(merge_label);
	merge_variable_values(other, true_label);

	// A choice between calls of void functions is a statement: it has no value to merge.
	if(BasicTypeDeclaration* basic = as_basic_type(ternary.type); basic && basic->kind==BasicTypeDeclaration::VOID)
	{
		r_expression_result_id = 0;
		r_constant_result = false;
		return;
	}

	r_expression_result_id = new_id();
	writer.begin_op(content.function_body, OpPhi, 7);
	writer.write(type_id);
	writer.write(r_expression_result_id);
	writer.write(x);
	writer.write(true_block);
	writer.write(y);
	writer.write(false_block);
	writer.end_op(OpPhi);
	r_constant_result = false;
}

} // namespace SL
} // namespace GL
} // namespace Qor
