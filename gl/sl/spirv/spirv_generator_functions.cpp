/*
 * Emits SPIR-V for function definitions and for the statements that steer control: returns, jumps,
 * conditionals and loops. A definition gets its type and id first, then OpFunction and its
 * parameters, and only then is its first block opened and its body visited. Two pieces of
 * generator state run through it all: variable_values caches the id that holds a variable's
 * current value, and reachable tells whether control can get to the code being emitted.
 * Conditionals and loops must correct the cache where paths meet, and the end of the function
 * reads reachable to choose its closing instruction.
 */
#include "core/exceptions.h"
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/errors.h"
#include "gl/sl/spirv/spirv_constants.h"
#include "gl/sl/spirv/spirv_generator.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

using namespace SpirV;

namespace {

/** The user functions that a statement calls. */
class CallCollector: public TraversingVisitor
{
public:
	std::set<FunctionDeclaration*> functions;

	using TraversingVisitor::visit;
	void visit(FunctionCall& call) override
	{
		if(!call.constructor && call.declaration && call.declaration->source!=-1 && call.declaration->definition)
			functions.insert(call.declaration->definition);
		// Arguments may hold calls too, so f(g(x)) has to add both definitions.
		TraversingVisitor::visit(call);
	}
};

}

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
	generate_function(func);
}

void SpirVGenerator::generate_function(FunctionDeclaration& func)
{
	if(!func.return_type_declaration)
		throw internal_error("function without return type");
	Id return_type_id = lookup(*func.return_type_declaration).first;
	std::vector<Id> parameter_type_ids;
	Id function_type_id = get_function_type_id(func, return_type_id, parameter_type_ids);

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

	// OpFunctionParameter must directly follow OpFunction, and local variables belong in the first
	// block. The copies are therefore only listed here and written once that block is open.
	std::vector<ParameterCopy> copies = write_parameters(func, parameter_type_ids);
	reachable = true;
	writer.begin_function(new_id());
	for(const ParameterCopy& c: copies)
	{
		writer.write_op(content.locals, OpVariable, c.pointer_type_id, c.variable_id, StorageClassFunction);
		writer.write_op(content.function_body, OpStore, c.variable_id, c.parameter_id);
	}

	FunctionDeclaration* saved = current_function;
	current_function = &func;
	func.body.visit(*this);
	current_function = saved;
	end_function_body(return_type_id);
}

// Fills parameter_type_ids for the caller on every call, even when the function type itself is
// already known. SPIR-V forbids two identical function types, so they are shared through a textual
// key: a void function taking a float and an out vec3 gets "void(float,vec3*)".
SpirVGenerator::Id SpirVGenerator::get_function_type_id(FunctionDeclaration& func, Id return_type_id, std::vector<Id>& parameter_type_ids)
{
	/* An out or inout parameter is a pointer to the caller's variable, and
	the type's name marks it. */
	std::string pointer_signature;
	bool has_pointers = false;
	for(const auto& p: func.parameters)
	{
		Id type_id = get_variable_type_id(*p);
		std::string name = (p->type_declaration ? p->type_declaration->name : std::string());
		if(is_output_parameter(*p))
		{
			type_id = get_pointer_type_id(type_id, StorageClassFunction);
			name += "*";
			has_pointers = true;
		}
		parameter_type_ids.push_back(type_id);
		pointer_signature += (pointer_signature.empty() ? "(" : ",")+name;
	}

	std::string key = func.return_type+(has_pointers ? pointer_signature+")" : func.signature);
	Id& function_type_id = function_type_ids[key];
	if(!function_type_id)
	{
		function_type_id = new_id();
		// Three words come before the parameters: the instruction header, the new type's id and
		// the return type. Two parameters make 5 words.
		writer.begin_op(content.globals, OpTypeFunction, 3+parameter_type_ids.size());
		writer.write(function_type_id);
		writer.write(return_type_id);
		for(Id t: parameter_type_ids)
			writer.write(t);
		writer.end_op(OpTypeFunction);
		writer.write_op_name(function_type_id, key);
	}
	return function_type_id;
}

std::vector<SpirVGenerator::ParameterCopy> SpirVGenerator::write_parameters(FunctionDeclaration& func,
	const std::vector<Id>& parameter_type_ids)
{
	/* A parameter is a value; one that the body assigns to gets a variable
	of its own, initialised from the parameter on entry. */
	std::set<Node*> assigned = AssignmentCollector().apply(func.body);
	std::vector<ParameterCopy> copies;
	for(std::size_t i=0; i<func.parameters.size(); ++i)
	{
		VariableDeclaration& p = *func.parameters[i];
		Id type_id = parameter_type_ids[i];
		Id param_id;
		if(is_output_parameter(p))
		{
			// Read and written through the pointer, never cached.
			param_id = allocate_id(p, type_id);
			writer.write_op(content.functions, OpFunctionParameter, type_id, param_id);
			writer.write_op_name(param_id, p.name);
			continue;
		}
		if(assigned.count(&p))
		{
			// The declaration is tied to the variable's id and the incoming value gets a separate
			// one, so that later stores have a pointer to write through.
			param_id = new_id();
			Id pointer_type_id = get_pointer_type_id(type_id, StorageClassFunction);
			copies.push_back({ allocate_id(p, pointer_type_id), param_id, pointer_type_id });
		}
		else
			param_id = allocate_id(p, type_id);
		writer.write_op(content.functions, OpFunctionParameter, type_id, param_id);
		writer.write_op_name(param_id, p.name);
		// Reads use the incoming value directly. For a parameter that is not assigned this entry
		// is essential: its id is a value, not a pointer, so it could not be loaded from.
		variable_values[&p] = param_id;
	}
	return copies;
}

void SpirVGenerator::end_function_body(Id return_type_id)
{
	// A block can be open and still not be reachable. When both branches of an if/else return, the
	// merge block is begun all the same and needs a terminator, which is OpUnreachable.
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
	// Result ids belong to the function that made them, so no cached value may carry over into the
	// next one.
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

void SpirVGenerator::visit(Conditional& cond)
{
	cond.condition->visit(*this);
	Id c = r_expression_result_id;
	bool has_else = !cond.else_body.body.empty();

	Id then_label = new_id();
	Id merge_label = new_id();
	Id else_label = (has_else ? new_id() : 0);
	writer.write_op(content.function_body, OpSelectionMerge, merge_label, SelectionControlNone);
	writer.write_op(content.function_body, OpBranchConditional, c, then_label, (has_else ? else_label : merge_label));

	// Without an else, this copy stands for the path that skips the body. With one, the swap below
	// gives the else branch the values from before the condition and leaves those of the then
	// branch here for the merge.
	std::map<VariableDeclaration*, Id> other = variable_values;
	writer.begin_block(then_label);
	cond.body.visit(*this);
	if(writer.has_open_block())
		writer.write_op(content.function_body, OpBranch, merge_label);

	bool then_reachable = reachable;
	// The else branch starts afresh, whatever ended the then branch. If there is no else, this
	// also stands as the result, since a false condition leads straight to the merge block.
	reachable = true;
	if(has_else)
	{
		variable_values.swap(other);
		writer.begin_block(else_label);
		cond.else_body.visit(*this);
		reachable = reachable || then_reachable;
	}
	writer.begin_block(merge_label);
	merge_variable_values(other, then_label);
}

void SpirVGenerator::visit(Iteration& iter)
{
	if(iter.init_statement)
		iter.init_statement->visit(*this);

	std::set<Node*> assigned = AssignmentCollector().apply(iter);
	/* Functions called in the loop may store into variables whose values
	were cached before it; their values do not hold at the header either. */
	CallCollector calls;
	iter.visit(calls);
	for(FunctionDeclaration* f: calls.functions)
		for(Node* n: get_dependencies(*f))
			assigned.insert(n);
	// This must come before the header. A counter set to 0 by the init statement would otherwise
	// keep the id of that 0 in every iteration, instead of being loaded again.
	erase_variable_values(assigned);

	Id header_label = new_id();
	Id continue_label = new_id();
	Id merge_label = new_id();
	// Loops nest: after an inner loop, break and continue must refer to the outer one again.
	Id saved_merge = loop_merge_block_id;
	Id saved_continue = loop_continue_target_id;
	loop_merge_block_id = merge_label;
	loop_continue_target_id = continue_label;

	writer.begin_block(header_label);
	writer.write_op(content.function_body, OpLoopMerge, merge_label, continue_label, LoopControlNone);
	Id body_label = new_id();
	if(iter.condition)
	{
		// OpLoopMerge has to be followed at once by the header's branch, so the instructions of
		// the condition need a block of their own.
		writer.begin_block(new_id());
		iter.condition->visit(*this);
		writer.write_op(content.function_body, OpBranchConditional, r_expression_result_id, body_label, merge_label);
	}
	writer.begin_block(body_label);
	iter.body.visit(*this);

	writer.begin_block(continue_label);
	// The end of the body and every continue statement arrive here with possibly different values,
	// so the loop expression has to load what the loop assigns.
	erase_variable_values(assigned);
	prune_variable_values(header_label);
	if(iter.loop_expression)
		iter.loop_expression->visit(*this);
	writer.write_op(content.function_body, OpBranch, header_label);

	writer.begin_block(merge_label);
	// This block is entered from the condition or from a break, so values cached by the loop
	// expression do not hold here.
	erase_variable_values(assigned);
	prune_variable_values(header_label);

	reachable = true;
	loop_merge_block_id = saved_merge;
	loop_continue_target_id = saved_continue;
}

} // namespace SL
} // namespace GL
} // namespace Qor
