#include "core/exceptions.h"
#include "gl/sl/errors.h"
#include "gl/sl/spirv/spirv_constants.h"
#include "gl/sl/spirv/spirv_generator.h"

namespace Qor {
namespace GL {
namespace SL {

using namespace SpirV;

void SpirVGenerator::visit(FunctionDeclaration& func)
{
	if(func.source==-1)
		return;
	if(func.definition!=&func)
	{
		// Calls made before the definition name it by this id.
		if(func.definition)
			get_id(*func.definition);
		return;
	}

	if(!func.return_type_declaration)
		throw internal_error("function without return type");
	Id return_type_id = lookup(*func.return_type_declaration).first;
	std::vector<Id> parameter_type_ids;
	for(const auto& p: func.parameters)
		parameter_type_ids.push_back(get_variable_type_id(*p));

	std::string key = func.return_type+func.signature;
	Id& function_type_id = function_type_ids[key];
	if(!function_type_id)
	{
		function_type_id = new_id();
		writer.begin_op(content.globals, OpTypeFunction, 3+parameter_type_ids.size());
		writer.write(function_type_id);
		writer.write(return_type_id);
		for(Id t: parameter_type_ids)
			writer.write(t);
		writer.end_op(OpTypeFunction);
		writer.write_op_name(function_type_id, key);
	}

	Id id = allocate_id(func, function_type_id);
	writer.write_op_name(id, func.name+func.signature);
	if(func.name=="main")
		write_entry_point(func, id);

	writer.begin_op(content.functions, OpFunction, 5);
	writer.write(return_type_id);
	writer.write(id);
	writer.write(FunctionControlNone);
	writer.write(function_type_id);
	writer.end_op(OpFunction);

	for(std::size_t i=0; i<func.parameters.size(); ++i)
	{
		VariableDeclaration& p = *func.parameters[i];
		Id param_id = allocate_id(p, parameter_type_ids[i]);
		writer.write_op(content.functions, OpFunctionParameter, parameter_type_ids[i], param_id);
		writer.write_op_name(param_id, p.name);
		variable_values[&p] = param_id;
	}

	reachable = true;
	writer.begin_function(new_id());

	FunctionDeclaration* saved = current_function;
	current_function = &func;
	func.body.visit(*this);
	current_function = saved;

	if(writer.has_open_block())
	{
		if(!reachable)
			writer.write_op(content.function_body, OpUnreachable);
		else if(is_standard_type(return_type_id, BasicTypeDeclaration::VOID))
			writer.write_op(content.function_body, OpReturn);
		else
			throw internal_error("missing return in non-void function");
	}

	writer.end_function();
	variable_values.clear();
}

void SpirVGenerator::visit(Return& ret)
{
	if(ret.expression)
	{
		ret.expression->visit(*this);
		writer.write_op(content.function_body, OpReturnValue, r_expression_result_id);
	}
	else
		writer.write_op(content.function_body, OpReturn);
	reachable = false;
}

void SpirVGenerator::visit(Jump& jump)
{
	if(jump.keyword=="discard")
		writer.write_op(content.function_body, OpKill);
	else if(jump.keyword=="break")
		writer.write_op(content.function_body, OpBranch, loop_merge_block_id);
	else if(jump.keyword=="continue")
		writer.write_op(content.function_body, OpBranch, loop_continue_target_id);
	else
		throw internal_error("unknown jump");
	reachable = false;
}

void SpirVGenerator::visit(Conditional&)
{
	throw internal_error("conditionals are not generated yet");
}

void SpirVGenerator::visit(Iteration&)
{
	throw internal_error("loops are not generated yet");
}

} // namespace SL
} // namespace GL
} // namespace Qor
