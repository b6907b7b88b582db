/*
 * Writes function calls, constructors and type conversions as SPIR-V. visit settles the simple
 * cases first, then has visit_arguments evaluate the arguments, and finally chooses between a
 * constructor, a built-in instruction and a real call. Output parameters go through temporary
 * variables: visit_arguments creates and fills them, and write_function_call copies them back
 * after the call. Constructors depend on the shared flag constant_expression, which decides
 * whether constants or instructions are written and which visit_constructor changes for its own
 * duration. The resulting id is handed back in r_expression_result_id.
 */
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/builtins.h"
#include "gl/sl/errors.h"
#include "gl/sl/spirv/spirv_constants.h"
#include "gl/sl/spirv/spirv_generator.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

using namespace SpirV;

void SpirVGenerator::visit(FunctionCall& call)
{
	if(target_access)
		throw internal_error("assignment to function call");
	// A component or element selected from the result cannot be folded into an access chain, so
	// the call is evaluated on its own.
	if(composite_access)
		return visit_isolated(call);

	// Constructing a value of the type it already has writes nothing; the argument's result
	// becomes the result of the call.
	if(call.constructor && call.arguments.size()==1 && call.arguments[0]->type==call.type)
		return call.arguments[0]->visit(*this);
	if(constant_expression && write_folded_constant(call))
		return;

	std::vector<Id> args;
	std::vector<OutputArgument> outputs;
	bool all_constant = visit_arguments(call, args, outputs);

	// In a constant context, operations of a specialisation are constants too.
	if(constant_expression && !call.constructor)
		throw internal_error("function call in constant expression");
	// The visits to the arguments have left this flag in the state of the last one, which says
	// nothing about the call.
	r_constant_result = false;

	if(call.constructor)
		return visit_constructor(call, args, all_constant);
	if(!call.type)
		throw internal_error("call without result type");
	Id type_id = lookup(*call.type).first;
	if(!call.declaration)
		throw internal_error("unresolved function call");
	FunctionDeclaration* definition = call.declaration->definition;
	// A source of -1 marks a built-in. Without a body it becomes an instruction; with one it is
	// called like a user function, and its definition is queued on first use only, since insert
	// reports a repeated one as already present.
	if(call.declaration->source==-1)
	{
		// Some built-in overloads are written in the shading language.
		if(!definition || definition->body.body.empty())
			return visit_builtin(call, args, type_id);
		if(builtin_definitions.insert(definition).second)
			pending_builtin_definitions.push_back(definition);
	}
	if(!definition)
		throw internal_error("call of a function without definition");
	write_function_call(*definition, type_id, args, outputs);
}

// Fills args with exactly one id for each argument, in order: a value, or a pointer to a temporary
// for an output parameter. Returns true if every argument was constant, which includes an empty
// list.
bool SpirVGenerator::visit_arguments(FunctionCall& call, std::vector<Id>& args, std::vector<OutputArgument>& outputs)
{
	// Only a function defined in the shading language takes pointers.
	FunctionDeclaration* callee = nullptr;
	if(!call.constructor && call.declaration && call.declaration->definition)
	{
		// This is the same test by which visit chooses visit_builtin. The two must agree, or an
		// instruction would be given pointers where it expects values.
		callee = call.declaration->definition;
		if(call.declaration->source==-1 && callee->body.body.empty())
			callee = nullptr;
	}

	args.reserve(call.arguments.size());
	bool all_constant = true;
	for(std::size_t i=0; i<call.arguments.size(); ++i)
	{
		VariableDeclaration* param = (callee && i<callee->parameters.size() ? callee->parameters[i].get() : nullptr);
		if(param && is_output_parameter(*param))
		{
			// The subscripts are evaluated here, the chain is formed just before the call.
			Target target = resolve_target(*call.arguments[i], true);
			Id type_id = get_variable_type_id(*param);
			Id var_id = new_id();
			// The temporary has the parameter's own type, which may have a different id from the
			// type of the target's value; copy_logical bridges the two in both directions.
			writer.write_op(content.locals, OpVariable, get_pointer_type_id(type_id, StorageClassFunction), var_id, StorageClassFunction);
			if(param->interface=="inout")
			{
				// The chain is formed on a copy, so that target stays unformed and
				// write_function_call can form its own once the remaining arguments have been
				// evaluated.
				Target current = target;
				form_target_chain(current);
				writer.write_op(content.function_body, OpStore, var_id, copy_logical(load_target(current), target.value_type_id, type_id));
			}
			// The call may change what the target's base holds.
			target.cached_value_id = 0;
			args.push_back(var_id);
			outputs.push_back({ std::move(target), var_id, type_id });
			all_constant = false;
			continue;
		}
		// Cleared before each visit, so that an argument which does not report itself constant
		// counts as not constant.
		r_constant_result = false;
		call.arguments[i]->visit(*this);
		args.push_back(r_expression_result_id);
		all_constant = all_constant && r_constant_result;
	}
	return all_constant;
}

void SpirVGenerator::write_function_call(FunctionDeclaration& definition, Id type_id, const std::vector<Id>& args,
	std::vector<OutputArgument>& outputs)
{
	// The destinations are fixed before the call, so nothing the callee changes can redirect the
	// copies made after it.
	for(OutputArgument& o: outputs)
		form_target_chain(o.target);

	Id result_id = begin_expression(OpFunctionCall, type_id, 1+args.size());
	writer.write(get_id(definition));
	for(Id a: args)
		writer.write(a);
	end_expression(OpFunctionCall);

	// The callee may have stored into any variable it reaches.
	erase_variable_values(get_dependencies(definition));

	// Copies go back in parameter order, so if two output parameters name the same variable the
	// later one prevails. The result id was kept aside and is published last, since storing to a
	// target may write expressions of its own.
	for(const OutputArgument& o: outputs)
	{
		Id value_id = new_id();
		writer.write_op(content.function_body, OpLoad, o.type_id, value_id, o.var_id);
		store_target(o.target, copy_logical(value_id, o.type_id, o.target.value_type_id));
	}
	r_expression_result_id = result_id;
}

void SpirVGenerator::visit_constructor(FunctionCall& call, const std::vector<Id>& args, bool all_constant)
{
	Id type_id = lookup(*call.type).first;
	if(as_struct_type(call.type))
	{
		r_expression_result_id = write_construct(type_id, args.data(), args.size());
		return;
	}
	BasicTypeDeclaration* type = as_basic_type(call.type);
	if(!type)
		throw internal_error("unconstructable type "+call.name);
	if(args.empty())
		throw internal_error("constructor without arguments");

	// The flag is changed below, and Restore puts the old value back on every way out, including
	// exceptions. was_constant remembers whether the surroundings demand a constant, as opposed to
	// the arguments merely allowing one.
	bool was_constant = constant_expression;
	struct Restore
	{
		bool& flag;
		bool value;
		~Restore() { flag = value; }
	} restore{ constant_expression, was_constant };
	constant_expression = was_constant || all_constant;

	BasicTypeDeclaration& element = *get_element_type(*type);
	BasicTypeDeclaration& arg_type = dynamic_cast<BasicTypeDeclaration&>(*call.arguments[0]->type);
	BasicTypeDeclaration* arg_element = get_element_type(arg_type);

	if(type->kind==BasicTypeDeclaration::MATRIX)
	{
		unsigned n = type->size&0xFFFF;
		// A single argument fills the diagonal and the rest is zero. For two columns of three
		// rows, a value s gives the columns (s, 0, 0) and (0, s, 0).
		if(args.size()==1)
		{
			unsigned rows = type->size>>16;
			Id column_type_id = lookup(*type->base_type).first;
			Id zero = get_constant_id(lookup(element).first, 0.0f);
			std::vector<Id> columns(n), components(rows);
			for(unsigned i=0; i<n; ++i)
			{
				for(unsigned j=0; j<rows; ++j)
					components[j] = (j==i ? args[0] : zero);
				columns[i] = write_construct(column_type_id, components.data(), rows);
			}
			r_expression_result_id = write_construct(type_id, columns.data(), n);
		}
		else
		{
			// Several arguments are taken as finished columns.
			if(args.size()<n)
				throw internal_error("too few matrix columns");
			r_expression_result_id = write_construct(type_id, args.data(), n);
		}
		return;
	}

	if(type->kind==BasicTypeDeclaration::VECTOR)
	{
		if(args.size()>1)
		{
			/* Plain constant vectors among them have no components to take
			apart but by specialisation: inside a function, an instruction. */
			bool vector_arg = false;
			for(const NodePtr<Expression>& a: call.arguments)
				if(BasicTypeDeclaration* arg = as_basic_type(a->type))
					vector_arg |= (arg->kind==BasicTypeDeclaration::VECTOR);
			// An instruction is allowed when the surroundings do not demand a constant, and it
			// accepts vectors among its constituents as they are. Clearing the flag makes
			// write_construct emit one.
			if(!constant_expression || (vector_arg && !was_constant && !spec_constant))
			{
				constant_expression = false;
				r_expression_result_id = write_construct(type_id, args.data(), args.size());
				return;
			}
			// A constant composite takes one constituent for each component.
			std::vector<Id> components;
			// Vectors are split and scalars kept, so a vec2 and two floats give the four
			// components of a vec4. The list must reach type->size entries, as that many are read
			// from it.
			for(std::size_t i=0; i<args.size(); ++i)
			{
				BasicTypeDeclaration* arg = as_basic_type(call.arguments[i]->type);
				if(arg && arg->kind==BasicTypeDeclaration::VECTOR)
				{
					std::vector<Id> parts(arg->size);
					write_deconstruct(lookup(*arg->base_type).first, args[i], parts.data(), arg->size);
					components.insert(components.end(), parts.begin(), parts.end());
				}
				else
					components.push_back(args[i]);
			}
			r_expression_result_id = write_construct(type_id, components.data(), type->size);
			return;
		}
		// A lone scalar is repeated in every component. A lone vector falls through to the
		// conversion below.
		if(!arg_type.base_type)
		{
			std::vector<Id> copies(type->size, args[0]);
			r_expression_result_id = write_construct(type_id, copies.data(), copies.size());
			return;
		}
	}

	if(!arg_element)
		throw internal_error("invalid conversion");
	if(constant_expression)
	{
		/* The optimizer folds conversions of plain constants; one of a
		specialisation constant remains.  Inside a function it is an ordinary
		instruction, but a global initializer has no place for it. */
		if(was_constant || !current_function)
		{
			// Code without a source map or with a negative source number is reported under the
			// built-in source name.
			std::string name = (source_map && call.source>=0 ? source_map->get_name(call.source) : builtin_source_name);
			throw invalid_shader_source(Location{ name, call.line },
				"Conversion of a specialization constant in a global initializer");
		}
		constant_expression = false;
	}
	r_expression_result_id = write_conversion(call, *type, arg_type, type_id, args[0]);
}

// Handles scalars and vectors alike: the element types select the instruction, and type_id gives
// the shape of the result. Conversion between two floating-point types is not provided and throws.
SpirVGenerator::Id SpirVGenerator::write_conversion(FunctionCall&, BasicTypeDeclaration& to,
	BasicTypeDeclaration& from, Id type_id, Id value)
{
	using K = BasicTypeDeclaration;
	BasicTypeDeclaration& s = *get_element_type(to);
	BasicTypeDeclaration& sa = *get_element_type(from);
	Id s_id = lookup(s).first;
	Id sa_id = lookup(sa).first;

	if(s.kind==K::BOOL)
	{
		// A number becomes a boolean by comparison with zero. The zero must match the operand in
		// type and signedness, and for a vector it is repeated to the operand's size.
		Id zero = (sa.kind==K::FLOAT ? get_constant_id(sa_id, 0.0f) :
			get_constant_id(sa_id, (sa.sign ? Variant(0) : Variant(0U))));
		if(from.kind==K::VECTOR)
			zero = get_vector_constant_id(lookup(from).first, from.size, zero);
		return write_expression((sa.kind==K::FLOAT ? OpFOrdNotEqual : OpINotEqual), type_id, value, zero);
	}
	if(sa.kind==K::BOOL)
	{
		// A boolean chooses between one and zero for each component, so (true, false) converted to
		// vec2 selects from (1.0, 1.0) and (0.0, 0.0) and gives (1.0, 0.0).
		Id zero, one;
		if(s.kind==K::FLOAT)
		{
			zero = get_constant_id(s_id, 0.0f);
			one = get_constant_id(s_id, 1.0f);
		}
		else
		{
			zero = get_constant_id(s_id, (s.sign ? Variant(0) : Variant(0U)));
			one = get_constant_id(s_id, (s.sign ? Variant(1) : Variant(1U)));
		}
		if(to.kind==K::VECTOR)
		{
			zero = get_vector_constant_id(type_id, to.size, zero);
			one = get_vector_constant_id(type_id, to.size, one);
		}
		Id id = begin_expression(OpSelect, type_id, 3);
		writer.write(value);
		writer.write(one);
		writer.write(zero);
		end_expression(OpSelect);
		return id;
	}

	// The signedness that counts is that of the integer side, whether target or source. Between
	// integers the bits are kept, so a 32-bit -1 becomes 4294967295 as unsigned; this requires
	// both to have the same width.
	std::uint16_t opcode;
	if(s.kind==K::INT && sa.kind==K::FLOAT)
		opcode = (s.sign ? OpConvertFToS : OpConvertFToU);
	else if(s.kind==K::INT && sa.kind==K::INT)
		opcode = OpBitcast;
	else if(s.kind==K::FLOAT && sa.kind==K::INT)
		opcode = (sa.sign ? OpConvertSToF : OpConvertUToF);
	else
		throw internal_error("invalid conversion");
	return write_expression(opcode, type_id, value);
}

} // namespace SL
} // namespace GL
} // namespace Qor
