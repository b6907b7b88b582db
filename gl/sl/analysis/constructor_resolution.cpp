/*
 * Resolves constructor calls such as vec3(x) or mat2(a, b, c, d) to a type and rewrites their
 * arguments into simpler forms. visit_constructor looks up the type, follows aliases and handles
 * structs; construct_basic counts components and settles scalars and vectors, and construct_matrix
 * brings matrices to one vector per column. A call that fits no rule returns without a result.
 * Rewrites set the change flags so that the resolver can process the new nodes.
 */
#include <string>
#include "gl/sl/analysis/detail/basic_type.h"
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/analysis/resolve.h"
#include "gl/sl/operator.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

using Detail::basic;

/** Components of a constructor argument; 0 for a kind that cannot be one. */
unsigned component_count(const BasicTypeDeclaration& type)
{
	switch(type.kind)
	{
	case BasicTypeDeclaration::BOOL:
	case BasicTypeDeclaration::INT:
	case BasicTypeDeclaration::FLOAT:
		return 1;
	case BasicTypeDeclaration::VECTOR:
		return type.size;
	case BasicTypeDeclaration::MATRIX:
		// A matrix size packs the columns in the low 16 bits and the rows in the high ones:
		// 0x30004 is 4 columns of 3 rows, 12 components.
		return (type.size&0xFFFF)*(type.size>>16);
	default:
		return 0;
	}
}

// An expression whose type is not yet known also counts 0, which makes construct_basic give up on
// the call.
unsigned component_count(const Expression& expr)
{
	const BasicTypeDeclaration* type = as_basic_type(expr.type);
	return (type ? component_count(*type) : 0);
}

}

void ExpressionResolver::truncate(NodePtr<Expression>& expr, unsigned n)
{
	// Read the type now, since expr is moved into the swizzle below.
	BasicTypeDeclaration* type = basic(expr->type);
	BasicTypeDeclaration* element = (type ? get_element_type(*type) : nullptr);

	links_changed = true;
	auto* swizzle = new Swizzle;
	swizzle->oper = &Operator::get_operator(".", Operator::POSTFIX);
	// Takes the first n letters, "xyz" for 3, so n may be at most 4.
	swizzle->component_group = std::string("xyzw", n);
	swizzle->count = n;
	for(unsigned i=0; i<n; ++i)
		swizzle->components[i] = i;
	if(element)
		swizzle->type = (n==1 ? element : find_type(*element, BasicTypeDeclaration::VECTOR, n));
	swizzle->left = std::move(expr);
	expr = NodePtr<Expression>(swizzle);
}

void ExpressionResolver::convert_elements(FunctionCall& call, BasicTypeDeclaration& element)
{
	for(NodePtr<Expression>& arg: call.arguments)
	{
		BasicTypeDeclaration* type = basic(arg->type);
		BasicTypeDeclaration* arg_element = (type ? get_element_type(*type) : nullptr);
		// Arguments that already have the right element type stay untouched, so a repeated pass
		// adds no second conversion.
		if(!arg_element || arg_element==&element)
			continue;
		// The shape is kept and only the element changes: for a float element an ivec2 becomes a
		// vec2.
		if(BasicTypeDeclaration* converted = find_shaped_type(element, *type))
			convert_to(arg, *converted);
	}
}

void ExpressionResolver::visit_constructor(FunctionCall& call)
{
	if(call.arguments.empty())
		return;
	auto i = stage->types.find(call.name);
	if(i==stage->types.end() || !i->second)
		return;
	TypeDeclaration* type = i->second;
	// An alias constructs the type it stands for.
	for(BasicTypeDeclaration* alias=basic(type); (alias && alias->kind==BasicTypeDeclaration::ALIAS && alias->base_type); alias=basic(type))
	{
		type = alias->base_type;
		// Named by what it makes, so it resolves after the alias is gone.
		call.name = type->name;
	}

	// Constructing a value from one of the same type works for any type, structs included, so it
	// comes before the member checks.
	if(call.arguments.size()==1 && call.arguments.front()->type==type)
	{
		set_result(call, type, false);
		return;
	}

	if(auto* strct = as_struct_type(type))
	{
		// Equal counts keep the index j below within the arguments; each type must then match
		// exactly, as nothing is converted for structs.
		if(call.arguments.size()!=strct->members.body.size())
			return;
		std::size_t j = 0;
		for(const auto& s: strct->members.body)
		{
			auto* member = leaf_cast<VariableDeclaration>(s.get());
			if(!member || call.arguments[j++]->type!=member->type_declaration)
				return;
		}
		set_result(call, type, false);
	}
	else if(auto* b = basic(type))
		construct_basic(call, *b);
	else
		set_result(call, type, false);
}

void ExpressionResolver::construct_basic(FunctionCall& call, BasicTypeDeclaration& type)
{
	BasicTypeDeclaration* element = get_element_type(type);
	if(!element)
		return;

	// This loop only counts, so a call with an unusable argument is left unmodified.
	unsigned total = 0;
	bool any_matrix = false;
	bool all_same = true;
	unsigned first_count = 0;
	for(const NodePtr<Expression>& arg: call.arguments)
	{
		unsigned n = component_count(*arg);
		if(!n)
			return;
		if(basic(arg->type)->kind==BasicTypeDeclaration::MATRIX)
			any_matrix = true;
		// A count is at least 1 here, so total is 0 for the first argument only.
		if(!total)
			first_count = n;
		else if(n!=first_count)
			all_same = false;
		total += n;
	}

	std::size_t n_args = call.arguments.size();
	switch(type.kind)
	{
	case BasicTypeDeclaration::BOOL:
	case BasicTypeDeclaration::INT:
	case BasicTypeDeclaration::FLOAT:
		if(n_args!=1 || any_matrix)
			return;
		// A scalar takes the first component of a vector: float(v) becomes float(v.x).
		if(total>1)
			truncate(call.arguments.front(), 1);
		set_result(call, &type, false);
		break;
	case BasicTypeDeclaration::VECTOR:
		if(any_matrix)
			return;
		// One scalar fills the whole vector, so it needs only the right element type. A single
		// longer vector is cut to size, while several arguments must supply exactly type.size
		// components: vec4(vec3, float) fits, vec4(vec3, vec2) with 5 does not.
		if(total==1)
			convert_elements(call, *element);
		else if(total<type.size)
			return;
		else if(n_args==1)
		{
			if(total>type.size)
				truncate(call.arguments.front(), type.size);
		}
		else if(total==type.size)
			convert_elements(call, *element);
		else
			return;
		set_result(call, &type, false);
		break;
	case BasicTypeDeclaration::MATRIX:
		construct_matrix(call, type, total, all_same);
		break;
	default:
		break;
	}
}

void ExpressionResolver::construct_matrix(FunctionCall& call, BasicTypeDeclaration& type, unsigned total, bool all_same)
{
	unsigned n_columns = type.size&0xFFFF;
	unsigned n_rows = type.size>>16;
	BasicTypeDeclaration* element = get_element_type(type);
	std::size_t n_args = call.arguments.size();

	if(n_args==1)
	{
		BasicTypeDeclaration* arg = basic(call.arguments.front()->type);
		if(total==1)
		{
			convert_elements(call, *element);
			set_result(call, &type, false);
		}
		else if(arg->kind==BasicTypeDeclaration::MATRIX && (arg->size&0xFFFF)>=n_columns && (arg->size>>16)>=n_rows)
			read_matrix_columns(call, type);
	}
	else if(all_same && total/n_args==n_rows && n_args==n_columns)
	{
		// Already one vector per column, such as three vec2 for 3 columns of 2 rows.
		convert_elements(call, *element);
		set_result(call, &type, false);
	}
	else if(total==n_columns*n_rows && regroup_columns(call, type))
	{
		// No result is set yet: with the arguments regrouped, the next visit finds one per column
		// and takes the branch above.
		changed = true;
		links_changed = true;
	}
}

// Rewrites a matrix made from one at least as large into column reads: a mat3 of a mat4 m gets
// m[0].xyz, m[1].xyz and m[2].xyz.
void ExpressionResolver::read_matrix_columns(FunctionCall& call, BasicTypeDeclaration& type)
{
	unsigned n_columns = type.size&0xFFFF;
	unsigned n_rows = type.size>>16;
	NodePtr<Expression>& arg = call.arguments.front();
	// Fetched before the argument is moved away, since the column reads still need its type.
	BasicTypeDeclaration* matrix = basic(arg->type);
	TypeDeclaration* column_type = matrix->base_type;

	std::string source_name;
	if(in_loop_header)
	{
		// A temporary before the loop would be computed once; a variable
		// can be read directly on every iteration.
		auto* ref = leaf_cast<VariableReference>(arg.get());
		if(!ref)
			return;
		source_name = ref->name;
	}
	else
	{
		auto* temp = new VariableDeclaration;
		temp->type = matrix->name;
		// Linked at once: the resolve loop does not run the type pass again
		// after an expression pass.
		temp->type_declaration = matrix;
		if(!names)
			names = std::make_unique<FreshNames>(*stage);
		temp->name = names->get("_temp");
		// A global's initializer is a constant expression whatever it initializes.
		temp->constant = (in_constant || !current_function);
		// The argument is evaluated once, in the temporary, although several columns are read from
		// it.
		temp->init_expression = std::move(arg);
		// Goes in front of the current statement, so that the value exists when the columns are
		// read.
		statement_block->body.emplace(current_statement, temp);
		// Two temporaries of one statement must not share a name.
		statement_block->variables.emplace(temp->name, temp);
		source_name = temp->name;
	}

	NodeArray<Expression> columns;
	for(unsigned i=0; i<n_columns; ++i)
	{
		auto* ref = new VariableReference;
		ref->name = source_name;

		auto* index = new Literal;
		index->token = std::to_string(i);
		index->value = static_cast<int>(i);

		auto* read = new BinaryExpression;
		read->oper = &Operator::get_operator("[", Operator::BINARY);
		read->left = NodePtr<Expression>(ref);
		read->right = NodePtr<Expression>(index);
		read->type = column_type;
		columns.emplace_back(read);
		// Columns of the right height are used whole.
		if((matrix->size>>16)>n_rows)
			truncate(columns.back(), n_rows);
	}
	call.arguments = std::move(columns);
	changed = true;
	links_changed = true;
	names_changed = true;
}

// Packs arguments into column vectors, so mat2(a, b, c, d) becomes mat2(vec2(a, b), vec2(c, d)).
// Returns false, with the call unchanged, if an argument would straddle two columns.
bool ExpressionResolver::regroup_columns(FunctionCall& call, BasicTypeDeclaration& type)
{
	unsigned n_rows = type.size>>16;
	auto* column_type = basic(type.base_type);
	if(!column_type)
		return false;

	// Check the runs first, so that a rejected call stays as it was.
	unsigned run = 0;
	for(const NodePtr<Expression>& arg: call.arguments)
	{
		if(basic(arg->type)->kind==BasicTypeDeclaration::MATRIX)
			return false;
		// With 2 rows, the arguments float, vec2, float reach 1 and then 3, so they are rejected.
		run += component_count(*arg);
		if(run>n_rows)
			return false;
		if(run==n_rows)
			run = 0;
	}

	NodeArray<Expression> columns;
	FunctionCall* column = nullptr;
	run = 0;
	for(NodePtr<Expression>& arg: call.arguments)
	{
		unsigned n = component_count(*arg);
		// An argument that fills a column by itself needs no constructor around it.
		if(!run && n==n_rows)
		{
			columns.push_back(std::move(arg));
			continue;
		}
		if(!run)
		{
			column = new FunctionCall;
			column->oper = &Operator::get_operator("(", Operator::POSTFIX);
			column->name = column_type->name;
			column->constructor = true;
			column->type = column_type;
			columns.emplace_back(column);
		}
		column->arguments.push_back(std::move(arg));
		run += n;
		if(run==n_rows)
		{
			// Resolved only once the column is full, which also converts mixed elements, such as
			// an int beside a float.
			visit_constructor(*column);
			run = 0;
		}
	}
	call.arguments = std::move(columns);
	return true;
}

} // namespace SL
} // namespace GL
} // namespace Qor
