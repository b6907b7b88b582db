/*
 * Computes the value of a constant expression by walking its syntax tree, so that it can be
 * written out as a plain scalar or vector. The static evaluate starts the walk; a visit evaluates
 * its operands through the private evaluate, which leaves a value in r_value and success in r_ok,
 * and hands its own components to set_result. The next operand overwrites r_value, so a visit
 * moves or copies a value out before going on. Components lie flat in one list, matrices column by
 * column and structs member by member, and the helpers at the top derive that list's length and
 * types from a type.
 */
#include "gl/sl/spirv/spirv_constant_evaluator.h"
#include <algorithm>
#include <cmath>
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/operator.h"
#include "gl/sl/spirv/spirv_constant_builtins.h"
#include "gl/sl/syntax_utils.h"
#include "gl/sl/transform/constant_folder.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** A scalar or a vector, the values the generator writes as constants. */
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

BasicTypeDeclaration* get_matrix_type(TypeDeclaration* type)
{
	BasicTypeDeclaration* basic = as_basic_type(type);
	if(!basic || basic->kind!=BasicTypeDeclaration::MATRIX)
		return nullptr;
	BasicTypeDeclaration* column = get_value_type(basic->base_type);
	return (column && column->kind==BasicTypeDeclaration::VECTOR ? basic : nullptr);
}

// The low 16 bits of a matrix's size hold its column count, so the rest must be masked off. A
// mat2x3 has 2 columns of 3 rows and thus 6 components.
unsigned get_columns(BasicTypeDeclaration& matrix)
{
	return matrix.size&0xFFFF;
}

// Takes only a matrix that get_matrix_type accepted, which guarantees the column vector read here.
unsigned get_rows(BasicTypeDeclaration& matrix)
{
	return as_basic_type(matrix.base_type)->size;
}

/** The scalar type of each component of a value in order; false for a type
that has no value here, such as an array or an opaque type. */
bool get_component_types(TypeDeclaration* type, std::vector<BasicTypeDeclaration*>& types)
{
	if(BasicTypeDeclaration* value = get_value_type(type))
	{
		BasicTypeDeclaration* element = get_element_type(*value);
		// The list is appended to, not replaced, so that the recursion over struct members gathers
		// one flat list. After a failure it may hold a part of it.
		types.insert(types.end(), (value->kind==BasicTypeDeclaration::VECTOR ? value->size : 1), element);
		return element;
	}
	if(BasicTypeDeclaration* matrix = get_matrix_type(type))
	{
		types.insert(types.end(), get_columns(*matrix)*get_rows(*matrix), get_element_type(*matrix));
		return true;
	}
	StructDeclaration* strct = as_struct_type(type);
	if(!strct || strct->block_declaration)
		return false;
	for(const auto& s: strct->members.body)
	{
		VariableDeclaration* member = dynamic_cast<VariableDeclaration*>(s.get());
		if(!member || member->array_size || !get_component_types(member->type_declaration, types))
			return false;
	}
	return true;
}

// Zero stands for a type without a value; set_result relies on it to refuse such a type.
unsigned get_count(TypeDeclaration* type)
{
	std::vector<BasicTypeDeclaration*> types;
	return (get_component_types(type, types) ? types.size() : 0);
}

// Guards the matrix arithmetic, which is done in float only; a single component of another type
// rules it out.
bool all_float(const std::vector<Variant>& components)
{
	return std::all_of(components.begin(), components.end(), [](const Variant& c){ return c.check_type<float>(); });
}

/** The determinant of an n×n matrix of floats by its first row's cofactors. */
float determinant(const std::vector<float>& m, unsigned n)
{
	// Ends the recursion, which drops one row and one column at each level. For { 1, 2, 3, 4 } the
	// sum is 1*4-2*3 = -2.
	if(n==1)
		return m[0];
	float result = 0.0f;
	std::vector<float> minor((n-1)*(n-1));
	for(unsigned k=0; k<n; ++k)
	{
		// The minor leaves out the first row and column k. Its storage is reused, so writing
		// starts over for each k.
		unsigned w = 0;
		for(unsigned i=1; i<n; ++i)
			for(unsigned j=0; j<n; ++j)
				if(j!=k)
					minor[w++] = m[i*n+j];
		float term = m[k]*determinant(minor, n-1);
		result += (k%2 ? -term : term);
	}
	return result;
}

/** The inverse by cofactors; the layout of rows and columns does not matter,
as inverting commutes with transposing. */
bool invert(const std::vector<float>& m, unsigned n, std::vector<float>& result)
{
	float det = determinant(m, n);
	// A singular matrix has no inverse, and dividing by an overflowed or NaN determinant would
	// give meaningless components.
	if(det==0.0f || !std::isfinite(det))
		return false;
	result.resize(n*n);
	// The minor of a 1×1 matrix is empty, and determinant would give 0 for it instead of the 1
	// needed here.
	if(n==1)
	{
		result[0] = 1.0f/det;
		return true;
	}
	std::vector<float> minor((n-1)*(n-1));
	for(unsigned r=0; r<n; ++r)
		for(unsigned c=0; c<n; ++c)
		{
			unsigned w = 0;
			for(unsigned i=0; i<n; ++i)
				for(unsigned j=0; j<n; ++j)
					if(i!=r && j!=c)
						minor[w++] = m[i*n+j];
			float cofactor = determinant(minor, n-1);
			// The cofactor of row r and column c goes to the transposed place. With { 1, 2, 3, 4
			// }, r = 0 and c = 1 the minor is 3 and the determinant -2, so result[2] becomes -3/-2
			// = 1.5.
			result[c*n+r] = ((r+c)%2 ? -cofactor : cofactor)/det;
		}
	return true;
}

std::vector<float> to_floats(const std::vector<Variant>& components)
{
	std::vector<float> values;
	for(const Variant& c: components)
		values.push_back(c.value<float>());
	return values;
}

std::vector<Variant> to_variants(const std::vector<float>& values)
{
	return std::vector<Variant>(values.begin(), values.end());
}

}

bool SpirVConstantEvaluator::evaluate(Expression& expr, Value& value)
{
	SpirVConstantEvaluator evaluator;
	if(!evaluator.evaluate(expr))
		return false;
	// Matrices and structs serve only as steps on the way to a value. A final result of such a
	// type is refused here, with value.type left null.
	value.type = get_value_type(evaluator.r_value.type);
	if(!value.type)
		return false;
	value.components = std::move(evaluator.r_value.components);
	return true;
}

bool SpirVConstantEvaluator::evaluate(Expression& expr)
{
	// Named constants nest no deeper than the declarations; this only stops a cycle.
	if(depth>=256)
		return false;
	++depth;
	// Cleared first, so that a visit which computes nothing counts as a failure.
	r_ok = false;
	expr.visit(*this);
	--depth;
	return r_ok;
}

// The one place that sets r_ok to true. The components come by value, so a caller may move
// r_value's own list in without it being overwritten while in use.
void SpirVConstantEvaluator::set_result(TypeDeclaration* type, std::vector<Variant> components)
{
	r_ok = false;
	if(components.empty() || components.size()!=get_count(type))
		return;
	// An empty component marks an operation that gave no value, and one of them voids the whole
	// result.
	for(const Variant& c: components)
		if(c.empty())
			return;
	r_value.type = type;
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
	// A constant_id makes this a specialisation constant, whose initializer is only a default and
	// must not be taken as its value.
	if(!var || !var->constant || !var->init_expression || get_layout_value(var->layout.get(), "constant_id", -1)>=0)
		return;
	// The initializer's components are kept, but the type becomes the declared one.
	if(evaluate(*var->init_expression))
		set_result(var->type_declaration, std::move(r_value.components));
}

void SpirVConstantEvaluator::visit(MemberAccess& access)
{
	if(!evaluate(*access.left))
		return;
	StructDeclaration* strct = as_struct_type(r_value.type);
	if(!strct)
		return;
	// Evaluating the struct set r_ok, so it is cleared to make the early returns below fail.
	r_ok = false;
	std::size_t offset = 0;
	for(const auto& s: strct->members.body)
	{
		VariableDeclaration* member = dynamic_cast<VariableDeclaration*>(s.get());
		if(!member)
			return;
		// Members are skipped by their component counts. In a struct of a float, a vec2 and an
		// int, the vec2 starts at offset 1 and the int at offset 3.
		unsigned count = get_count(member->type_declaration);
		if(member==access.declaration)
		{
			if(offset+count>r_value.components.size())
				return;
			auto begin = r_value.components.begin()+offset;
			return set_result(access.type, std::vector<Variant>(begin, begin+count));
		}
		offset += count;
	}
}

void SpirVConstantEvaluator::visit(Swizzle& swizzle)
{
	if(!evaluate(*swizzle.left))
		return;
	// Indices may repeat or change the order: yyx of (4, 7) gives 7, 7, 4.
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
	// Other unary operators, such as increments, change a variable and have no constant value. The
	// token is tested first, so their operand is not evaluated.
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
	// Both operands need a value whatever the operator is; nothing is short-circuited.
	if(!evaluate(*binary.left))
		return;
	Composite left = std::move(r_value);
	if(!evaluate(*binary.right))
		return;
	Composite right = std::move(r_value);
	// The operands set r_ok, so it is cleared here; multiply_matrices relies on this as well.
	r_ok = false;

	std::size_t nl = left.components.size(), nr = right.components.size();
	if(token=="[")
	{
		const Variant& index = right.components.front();
		// An index that is neither int nor unsigned becomes -1 and fails the range test below.
		long i = (index.check_type<int>() ? index.value<int>() : index.check_type<unsigned>() ? long(index.value<unsigned>()) : -1);
		// A matrix's subscript takes a column.
		BasicTypeDeclaration* matrix = get_matrix_type(left.type);
		std::size_t size = (matrix ? get_rows(*matrix) : 1);
		// The last component taken must lie within the value. For column 1 of a mat2x3 the size is
		// 3, 2*3 <= 6 holds, and components 3 to 5 are taken.
		if(nr==1 && i>=0 && std::size_t(i+1)*size<=nl)
		{
			auto begin = left.components.begin()+i*size;
			set_result(binary.type, std::vector<Variant>(begin, begin+size));
		}
		return;
	}
	// Only a product of a matrix with another matrix or a vector is linear algebra. With a scalar
	// on either side it goes component by component below.
	if(token=="*" && (get_matrix_type(left.type) || get_matrix_type(right.type)) && nl>1 && nr>1)
	{
		multiply_matrices(binary, left, right);
		return;
	}

	// A vector compared whole gives one bool.
	bool equality = (token=="==" || token=="!=");
	// A single component is paired with each one of the other side, except in an equality, where
	// the counts must match.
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
			// Here all means that the components are pairwise equal, for either operator. For (1,
			// 2) != (1, 3) the folded values are false and true, so all ends up false and the
			// result is true.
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
	// Only the chosen branch has to have a value; the other is not evaluated.
	Expression& chosen = (r_value.components.front().value<bool>() ? *ternary.true_expr : *ternary.false_expr);
	if(evaluate(chosen))
		set_result(ternary.type, std::move(r_value.components));
}

void SpirVConstantEvaluator::visit(FunctionCall& call)
{
	if(!call.constructor)
		return visit_builtin(call);
	std::vector<BasicTypeDeclaration*> types;
	if(!get_component_types(call.type, types) || call.arguments.empty())
		return;
	// The components of the arguments are strung together in order, before any conversion.
	std::vector<Variant> given;
	TypeDeclaration* first_type = nullptr;
	for(NodePtr<Expression>& a: call.arguments)
	{
		if(!evaluate(*a))
			return;
		if(!first_type)
			first_type = r_value.type;
		given.insert(given.end(), r_value.components.begin(), r_value.components.end());
	}
	// Cleared after the arguments, so that a wrong number of components fails.
	r_ok = false;
	std::size_t n = types.size();
	BasicTypeDeclaration* matrix = get_matrix_type(call.type);
	if(matrix && call.arguments.size()==1 && (given.size()==1 || get_matrix_type(first_type)))
	{
		/* One scalar fills the diagonal; a matrix gives the columns and rows
		it shares, and the rest is taken from the identity. */
		BasicTypeDeclaration* source = get_matrix_type(first_type);
		unsigned src_rows = (source ? get_rows(*source) : 0), src_columns = (source ? get_columns(*source) : 0);
		unsigned rows = get_rows(*matrix);
		std::vector<Variant> components(n);
		for(unsigned i=0; i<n; ++i)
		{
			// Components run down each column. For a mat3 from a mat2, i = 4 is column 1, row 1
			// and reads given[3]; i = 8 lies outside the source on the diagonal and becomes 1, and
			// i = 2 becomes 0.
			unsigned c = i/rows, r = i%rows;
			if(c<src_columns && r<src_rows)
				components[i] = given[c*src_rows+r];
			else
				components[i] = (c==r ? (source ? Variant(1.0f) : given.front()) : Variant(0.0f));
		}
		given = std::move(components);
	}
	// One scalar fills a vector; otherwise the components are taken in order.
	else if(given.size()==1 && get_value_type(call.type))
		given.resize(n, given.front());
	// A single argument may be longer than the result, as in a vec3 from a vec4, and its surplus
	// is dropped. Several arguments must match the count exactly.
	if(given.size()<n || (call.arguments.size()>1 && given.size()>n))
		return;
	std::vector<Variant> components(n);
	// Each component is converted to its own target type, since the members of a struct may
	// differ.
	for(std::size_t i=0; i<n; ++i)
		components[i] = ConstantFolder::convert(given[i], *types[i]);
	set_result(call.type, std::move(components));
}

void SpirVConstantEvaluator::visit_builtin(FunctionCall& call)
{
	// A function of the module may share a built-in's name.
	if(!call.declaration || call.declaration->source!=-1)
		return;
	std::vector<Composite> values;
	bool any_matrix = false;
	for(NodePtr<Expression>& a: call.arguments)
	{
		if(!evaluate(*a))
			return;
		any_matrix = any_matrix || get_matrix_type(r_value.type);
		values.push_back(std::move(r_value));
	}
	// Cleared once for both paths below, whose failures leave it untouched.
	r_ok = false;
	// The arguments of outerProduct are vectors, so it has to be recognised by name.
	if(any_matrix || call.name=="outerProduct")
	{
		evaluate_matrix_builtin(call, values);
		return;
	}
	std::vector<std::vector<Variant>> args;
	for(Composite& v: values)
		args.push_back(std::move(v.components));
	std::vector<Variant> components;
	if(evaluate_constant_builtin(call.name, args, components))
		set_result(call.type, std::move(components));
}

// The caller ignores the returned bool and goes by r_ok, which it cleared beforehand.
bool SpirVConstantEvaluator::multiply_matrices(BinaryExpression& binary, const Composite& left, const Composite& right)
{
	if(!all_float(left.components) || !all_float(right.components))
		return false;
	/* Columns of the left operand times the rows of the right one; a vector
	on the left is a row, on the right a column. */
	BasicTypeDeclaration* lm = get_matrix_type(left.type);
	BasicTypeDeclaration* rm = get_matrix_type(right.type);
	unsigned l_rows = (lm ? get_rows(*lm) : 1);
	unsigned inner = (lm ? get_columns(*lm) : left.components.size());
	unsigned r_columns = (rm ? get_columns(*rm) : 1);
	// The left operand's columns must match the right one's rows, or the indices below would run
	// past the end.
	if((rm ? get_rows(*rm) : right.components.size())!=inner)
		return false;
	std::vector<float> l = to_floats(left.components), r = to_floats(right.components);
	std::vector<float> result(l_rows*r_columns);
	// The result is filled column by column like its operands. For mat2(1, 2, 3, 4)*vec2(5, 6) the
	// components are 1*5+3*6 = 23 and 2*5+4*6 = 34.
	for(unsigned c=0; c<r_columns; ++c)
		for(unsigned i=0; i<l_rows; ++i)
		{
			float sum = 0.0f;
			for(unsigned k=0; k<inner; ++k)
				sum += l[k*l_rows+i]*r[c*inner+k];
			result[c*l_rows+i] = sum;
		}
	set_result(binary.type, to_variants(result));
	return r_ok;
}

// Works on floats throughout and refuses other components up front. An unknown name, a wrong
// argument count or an unsuitable shape ends in the last branch, without a value.
bool SpirVConstantEvaluator::evaluate_matrix_builtin(FunctionCall& call, const std::vector<Composite>& args)
{
	for(const Composite& a: args)
		if(!all_float(a.components))
			return false;
	BasicTypeDeclaration* matrix = (args.empty() ? nullptr : get_matrix_type(args[0].type));
	std::vector<float> m = (args.empty() ? std::vector<float>() : to_floats(args[0].components));
	std::vector<float> result;
	if(call.name=="matrixCompMult" && args.size()==2 && args[1].components.size()==m.size())
	{
		std::vector<float> b = to_floats(args[1].components);
		for(std::size_t i=0; i<m.size(); ++i)
			result.push_back(m[i]*b[i]);
	}
	else if(call.name=="outerProduct" && args.size()==2)
	{
		std::vector<float> b = to_floats(args[1].components);
		// Each component of the second vector scales the first one into a column: (1, 2) and (3,
		// 4, 5) give 3, 6, 4, 8, 5, 10.
		for(float x: b)
			for(float y: m)
				result.push_back(y*x);
	}
	else if(call.name=="transpose" && args.size()==1 && matrix)
	{
		unsigned rows = get_rows(*matrix), columns = get_columns(*matrix);
		// The rows of the source become the columns of the result. A mat2x3 holding 1 to 6 becomes
		// 1, 4, 2, 5, 3, 6.
		for(unsigned r=0; r<rows; ++r)
			for(unsigned c=0; c<columns; ++c)
				result.push_back(m[c*rows+r]);
	}
	else if((call.name=="determinant" || call.name=="inverse") && args.size()==1 && matrix &&
		get_rows(*matrix)==get_columns(*matrix))
	{
		unsigned n = get_rows(*matrix);
		if(call.name=="determinant")
			result.push_back(determinant(m, n));
		else if(!invert(m, n, result))
			return false;
	}
	else
		return false;
	// The result must still fit the type of the call, or set_result refuses it.
	set_result(call.type, to_variants(result));
	return r_ok;
}

} // namespace SL
} // namespace GL
} // namespace Qor
