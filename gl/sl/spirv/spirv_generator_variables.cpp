/*
 * Turns variable declarations into SPIR-V variables and constants, then writes the entry point
 * that refers to them. A constant gets an id, shares an existing one or has its initialiser
 * generated later where it is used; other variables get a storage class, an OpVariable and
 * decorations. Interface layouts are merely collected on the way and become execution modes at the
 * end, so write_entry_point must run after the declarations are visited. Initialisers hand back
 * their result in r_expression_result_id, while constant_expression and spec_constant hold the
 * context in which they are visited.
 */
#include <algorithm>
#include <stdexcept>
#include "core/exceptions.h"
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/errors.h"
#include "gl/sl/spirv/spirv_constants.h"
#include "gl/sl/spirv/spirv_constant_evaluator.h"
#include "gl/sl/spirv/spirv_generator.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

using namespace SpirV;

// SPIR-V keeps uniform blocks and opaque uniforms such as samplers in different storage classes,
// which is why the block flag matters for "uniform" and for nothing else. An empty interface means
// an ordinary global. An unknown interface name throws instead of falling back to a default.
std::uint32_t SpirVGenerator::get_interface_storage(const std::string& interface, bool block)
{
	if(interface.empty())
		return StorageClassPrivate;
	if(interface=="in")
		return StorageClassInput;
	if(interface=="out")
		return StorageClassOutput;
	if(interface=="uniform")
		return (block ? StorageClassUniform : StorageClassUniformConstant);
	if(interface=="buffer")
		return StorageClassStorageBuffer;
	throw std::invalid_argument("SpirVGenerator::get_interface_storage");
}

// Both spellings of the primitive id lead to the same built-in, so the lookup cannot be reversed.
// A name outside the table throws, which means a new built-in variable has to be added here before
// a stage can declare it.
std::uint32_t SpirVGenerator::get_builtin_semantic(const std::string& name)
{
	static const std::map<std::string, std::uint32_t> semantics =
	{
		{ "gl_Position", BuiltInPosition },
		{ "gl_PointSize", BuiltInPointSize },
		{ "gl_ClipDistance", BuiltInClipDistance },
		{ "gl_VertexID", BuiltInVertexId },
		{ "gl_InstanceID", BuiltInInstanceId },
		{ "gl_PrimitiveID", BuiltInPrimitiveId },
		{ "gl_PrimitiveIDIn", BuiltInPrimitiveId },
		{ "gl_InvocationID", BuiltInInvocationId },
		{ "gl_Layer", BuiltInLayer },
		{ "gl_TessLevelOuter", BuiltInTessLevelOuter },
		{ "gl_TessLevelInner", BuiltInTessLevelInner },
		{ "gl_TessCoord", BuiltInTessCoord },
		{ "gl_PatchVerticesIn", BuiltInPatchVertices },
		{ "gl_FragCoord", BuiltInFragCoord },
		{ "gl_PointCoord", BuiltInPointCoord },
		{ "gl_FrontFacing", BuiltInFrontFacing },
		{ "gl_SampleID", BuiltInSampleId },
		{ "gl_SamplePosition", BuiltInSamplePosition },
		{ "gl_FragDepth", BuiltInFragDepth },
		{ "gl_NumWorkGroups", BuiltInNumWorkgroups },
		{ "gl_WorkGroupSize", BuiltInWorkgroupSize },
		{ "gl_WorkGroupID", BuiltInWorkgroupId },
		{ "gl_LocalInvocationID", BuiltInLocalInvocationId },
		{ "gl_GlobalInvocationID", BuiltInGlobalInvocationId },
		{ "gl_LocalInvocationIndex", BuiltInLocalInvocationIndex }
	};
	auto i = semantics.find(name);
	if(i==semantics.end())
		throw std::invalid_argument("SpirVGenerator::get_builtin_semantic");
	return i->second;
}

// The result is signed so that -1 can mean that no capability needs to be declared; 0 is a valid
// capability number in SPIR-V. The stage matters just for the primitive and invocation ids:
// gl_PrimitiveID in a fragment stage yields CapabilityGeometry, in a tessellation stage
// CapabilityTessellation.
std::int32_t SpirVGenerator::get_builtin_capability(std::uint32_t semantic) const
{
	bool tessellation = (stage->type==Stage::TESS_CONTROL || stage->type==Stage::TESS_EVAL);
	switch(semantic)
	{
	case BuiltInClipDistance:
		return CapabilityClipDistance;
	case BuiltInSampleId:
	case BuiltInSamplePosition:
		return CapabilitySampleRateShading;
	case BuiltInTessLevelOuter:
	case BuiltInTessLevelInner:
	case BuiltInTessCoord:
	case BuiltInPatchVertices:
		return CapabilityTessellation;
	case BuiltInPrimitiveId:
	case BuiltInInvocationId:
		// Either of the two stage capabilities enables them.
		return (tessellation ? CapabilityTessellation : CapabilityGeometry);
	case BuiltInLayer:
		return CapabilityGeometry;
	default:
		return -1;
	}
}

void SpirVGenerator::write_builtin_capability(std::uint32_t semantic)
{
	std::int32_t capability = get_builtin_capability(semantic);
	if(capability>=0)
		add_capability(capability);
}

// A negative member decorates the id itself, otherwise that member of the structure type is
// decorated. The flat argument lets the caller force flat shading, and it then takes precedence
// over the interpolation written in the declaration.
void SpirVGenerator::write_interpolation(Id id, int member, const VariableDeclaration& var, bool flat)
{
	// Two slots are enough because each of the two chains below adds at most one decoration:
	// "noperspective" with "centroid" fills both.
	std::uint32_t decorations[2];
	unsigned count = 0;
	if(flat || var.interpolation=="flat")
		decorations[count++] = DecorationFlat;
	else if(var.interpolation=="noperspective")
		decorations[count++] = DecorationNoPerspective;
	if(var.sampling=="centroid")
		decorations[count++] = DecorationCentroid;
	else if(var.sampling=="sample")
	{
		add_capability(CapabilitySampleRateShading);
		decorations[count++] = DecorationSample;
	}
	else if(var.sampling=="patch")
		decorations[count++] = DecorationPatch;

	for(unsigned i=0; i<count; ++i)
	{
		if(member<0)
			writer.write_op_decorate(id, decorations[i]);
		else
			writer.write_op_member_decorate(id, member, decorations[i]);
	}
}

void SpirVGenerator::visit(InterfaceLayout& layout)
{
	// The pointer is kept, not a copy, so the layout node must stay alive until write_entry_point
	// has read it.
	interface_layouts.push_back(&layout);
}

// Registers the id of a constant, or records in computed_constants that its initialiser has no
// constant form. In the latter case no id is registered here, and generate_computed_constant can
// produce the value inside a function.
void SpirVGenerator::declare_constant(VariableDeclaration& var)
{
	if(!var.init_expression)
		throw internal_error("const variable without initializer");

	Id type_id = get_variable_type_id(var);
	int constant_id = get_layout_value(var.layout.get(), "constant_id", -1);
	bool spec = (constant_id>=0);
	if(spec)
	{
		// Declarations with the same constant_id share one SPIR-V constant. The second one just
		// registers the existing id, so neither the value nor the SpecId decoration is written
		// twice.
		auto i = spec_constant_ids.find(constant_id);
		if(i!=spec_constant_ids.end() && i->second)
		{
			register_id(var, i->second, type_id);
			return;
		}
	}

	SpirVConstantForm::Form form;
	if(!spec)
	{
		// The sets carry knowledge from earlier constants to later ones, so constants have to be
		// declared in source order. A specialised form is remembered for the same reason, as
		// anything built on it must be specialised too.
		form = SpirVConstantForm::get_form(*var.init_expression, computed_constants, specialised_constants);
		if(!form.declarable)
		{
			computed_constants.insert(&var);
			return;
		}
		if(form.specialised)
			specialised_constants.insert(&var);
	}

	// Both flags are saved and put back because this declaration may be reached while another
	// expression context is in force.
	bool saved_constant = constant_expression;
	bool saved_spec = spec_constant;
	r_expression_result_id = 0;
	constant_expression = true;
	// Operations on a specialisation constant are redone when it is specialised.
	spec_constant = spec || form.specialised;
	// A specialisation constant's default is one value, however it is written.
	SpirVConstantEvaluator::Value value;
	// With constant_id 3 and the initialiser 2*4, a successful evaluation gives the single
	// component 8, which is written directly as the default. If evaluation fails or yields several
	// components, the initialiser is visited in the ordinary way with spec_constant set.
	if(spec && SpirVConstantEvaluator::evaluate(*var.init_expression, value) && value.components.size()==1)
		r_expression_result_id = write_constant(type_id, get_constant_key(type_id, value.components.front()).value, true);
	else
		var.init_expression->visit(*this);
	constant_expression = saved_constant;
	spec_constant = saved_spec;

	Id id = r_expression_result_id;
	register_id(var, id, type_id);
	if(spec)
	{
		writer.write_op_decorate(id, DecorationSpecId, constant_id);
		spec_constant_ids[constant_id] = id;
	}
	// A name with a space cannot be a GLSL identifier, so no debug name is written for it.
	if(var.name.find(' ')==std::string::npos)
		writer.write_op_name(id, var.name);
}

// Generates the initialiser as ordinary instructions in the current function, which is why a
// function must be open and a constant context is refused. The result is then marked as not
// constant, so that users do not treat its id as one.
void SpirVGenerator::generate_computed_constant(VariableDeclaration& var)
{
	if(constant_expression || !current_function)
		throw internal_error("constant without a constant form in constant context");
	visit_isolated(*var.init_expression);
	r_constant_result = false;
}

// On failure this returns false before touching the result members, so the caller can still
// generate the expression normally. A vector is built from one constant id per component, a scalar
// uses its sole component directly.
bool SpirVGenerator::write_folded_constant(Expression& expr)
{
	SpirVConstantEvaluator::Value value;
	if(!SpirVConstantEvaluator::evaluate(expr, value))
		return false;
	Id type_id = lookup(*value.type).first;
	if(value.type->kind==BasicTypeDeclaration::VECTOR)
	{
		Id element_id = lookup(*value.type->base_type).first;
		std::vector<Id> ids;
		for(const Variant& c: value.components)
			ids.push_back(get_constant_id(element_id, c));
		r_expression_result_id = write_construct(type_id, ids.data(), ids.size());
	}
	else
		r_expression_result_id = get_constant_id(type_id, value.components.front());
	r_constant_result = true;
	return true;
}

void SpirVGenerator::visit(VariableDeclaration& var)
{
	if(var.constant)
		return declare_constant(var);
	/* The built-in module declares every variable of the stage; those that
	nothing reads or writes stay out, as some targets forbid a few of them. */
	if(var.source==-1 && !current_function && !used_declarations.count(&var))
		return;

	Id type_id = get_variable_type_id(var);
	std::uint32_t storage;
	// Inside a function the storage is always Function, whatever the declaration says. At global
	// level push_constant must be tested before the interface, since such a block would otherwise
	// be given the storage class of a uniform.
	if(current_function)
		storage = StorageClassFunction;
	else if(has_layout_qualifier(var.layout.get(), "push_constant"))
		storage = StorageClassPushConstant;
	else
		storage = get_interface_storage(var.interface, var.block_declaration);
	Id pointer_type_id = get_pointer_type_id(type_id, storage);

	Id id;
	if(var.interface=="uniform" && !current_function)
	{
		// The prefix keeps block names and variable names apart: a block called Light has the key
		// bLight and a plain uniform Light has vLight. A repeated declaration takes over the first
		// id and returns early, because the variable has already been written and decorated.
		std::string key = (var.block_declaration ? "b"+var.block_declaration->block_name : "v"+var.name);
		Id& shared = uniform_variable_ids[key];
		if(shared)
		{
			register_id(var, shared, pointer_type_id);
			return;
		}
		id = allocate_id(var, pointer_type_id);
		shared = id;
	}
	else
		id = allocate_id(var, pointer_type_id);

	Id init_id = 0;
	if(var.init_expression)
	{
		bool saved_constant = constant_expression;
		r_constant_result = false;
		r_expression_result_id = 0;
		// A global initialiser is an operand of OpVariable and must be a constant, whereas a local
		// one may be any expression. It is visited before OpVariable is begun because the writer
		// permits one unfinished instruction at a time and the visit may write some of its own.
		constant_expression = !current_function;
		var.init_expression->visit(*this);
		constant_expression = saved_constant;
		init_id = r_expression_result_id;
	}

	// Locals go to a stream of their own because SPIR-V requires them at the start of the first
	// block, even if declared deep inside a loop.
	if(current_function)
		writer.write_op(content.locals, OpVariable, pointer_type_id, id, storage);
	else
	{
		writer.begin_op(content.globals, OpVariable, (init_id ? 5 : 4));
		writer.write(pointer_type_id);
		writer.write(id);
		writer.write(storage);
		if(init_id)
			writer.write(init_id);
		writer.end_op(OpVariable);
	}

	if(var.layout)
		for(const Layout::Qualifier& q: var.layout->qualifiers)
		{
			if(q.name=="location")
				writer.write_op_decorate(id, DecorationLocation, q.value);
			else if(q.name=="binding")
				writer.write_op_decorate(id, DecorationBinding, q.value);
			else if(q.name=="set")
				writer.write_op_decorate(id, DecorationDescriptorSet, q.value);
		}

	// Only a stage interface is a built-in; a local may still carry the prefix.
	bool builtin = ((storage==StorageClassInput || storage==StorageClassOutput) && !var.name.compare(0, 3, "gl_"));
	if(!var.block_declaration && builtin)
	{
		std::uint32_t semantic = get_builtin_semantic(var.name);
		write_builtin_capability(semantic);
		writer.write_op_decorate(id, DecorationBuiltIn, semantic);
	}

	bool flat = (var.interpolation=="flat");
	// Integer built-in inputs of a fragment stage are never interpolated.
	if(!flat && stage->type==Stage::FRAGMENT && storage==StorageClassInput && builtin)
		if(BasicTypeDeclaration* basic = as_basic_type(var.type_declaration))
		{
			// Vectors are judged by their element type, so an integer input such as gl_PrimitiveID
			// becomes flat while gl_FragCoord, being made of floats, does not.
			BasicTypeDeclaration* element = get_element_type(*basic);
			flat = (element && element->kind==BasicTypeDeclaration::INT);
		}
	write_interpolation(id, -1, var, flat);

	// A local is initialised by a store at the point of declaration, not through OpVariable, so a
	// declaration in a loop body is set afresh on each pass. The stored id is also noted as the
	// variable's current value.
	if(current_function && init_id)
	{
		writer.write_op(content.function_body, OpStore, id, init_id);
		variable_values[&var] = init_id;
	}

	if(var.name.find(' ')==std::string::npos)
		writer.write_op_name(id, var.name);
}

void SpirVGenerator::write_entry_point(FunctionDeclaration& func, Id function_id)
{
	std::uint32_t model;
	switch(stage->type)
	{
	case Stage::VERTEX: model = ExecutionModelVertex; break;
	case Stage::TESS_CONTROL: model = ExecutionModelTessellationControl; break;
	case Stage::TESS_EVAL: model = ExecutionModelTessellationEvaluation; break;
	case Stage::GEOMETRY: model = ExecutionModelGeometry; break;
	case Stage::FRAGMENT: model = ExecutionModelFragment; break;
	case Stage::COMPUTE: model = ExecutionModelGLCompute; break;
	default: throw internal_error("unknown stage");
	}

	// No word count is given, since it depends on the name's length and the number of interface
	// variables; end_op fills it in.
	writer.begin_op(content.entry_points, OpEntryPoint);
	writer.write(model);
	writer.write(function_id);
	writer.write_string(func.name);
	/* Since SPIR-V 1.4 every global variable that the entry point uses is
	part of its interface, plain private ones included. */
	std::vector<std::pair<unsigned, VariableDeclaration*>> used;
	for(Node* n: get_dependencies(func))
	{
		// Dependencies that are not global statements are skipped. The mapped number is the
		// position by which the list is sorted below.
		auto i = global_statements.find(n);
		if(i==global_statements.end())
			continue;
		if(VariableDeclaration* var = leaf_cast<VariableDeclaration>(n))
			if(!var->constant)
				used.emplace_back(i->second, var);
	}
	/* In declaration order: the ids of variables generated here follow it,
	and the same source must always give the same words. */
	std::sort(used.begin(), used.end());
	bool writes_depth = false;
	for(const auto& u: used)
	{
		writer.write(get_id(*u.second));
		writes_depth |= (u.second->name=="gl_FragDepth");
	}
	writer.end_op(OpEntryPoint);

	if(stage->type==Stage::FRAGMENT)
	{
		writer.write_op(content.exec_modes, OpExecutionMode, function_id,
			(features.target_api==VULKAN ? ExecutionModeOriginUpperLeft : ExecutionModeOriginLowerLeft));
		// A fragment stage that writes its depth must say so.
		if(writes_depth)
			writer.write_op(content.exec_modes, OpExecutionMode, function_id, ExecutionModeDepthReplacing);
	}
	else if(stage->type==Stage::GEOMETRY)
	{
		add_capability(CapabilityGeometry);
		int invocations = 1;
		// The value so far is passed as the default, so a layout without the qualifier leaves it
		// alone and the last one that has it decides. With none, the count stays 1.
		for(InterfaceLayout* layout: interface_layouts)
			invocations = get_layout_value(&layout->layout, "invocations", invocations);
		writer.write_op(content.exec_modes, OpExecutionMode, function_id, ExecutionModeInvocations, invocations);
	}
	else if(stage->type==Stage::TESS_CONTROL || stage->type==Stage::TESS_EVAL)
		add_capability(CapabilityTessellation);

	static const std::map<std::string, std::uint32_t> modes =
	{
		{ "cw", ExecutionModeVertexOrderCw },
		{ "ccw", ExecutionModeVertexOrderCcw },
		{ "lines", ExecutionModeInputLines },
		{ "lines_adjacency", ExecutionModeInputLinesAdjacency },
		{ "triangles", ExecutionModeTriangles },
		{ "triangles_adjacency", ExecutionModeInputTrianglesAdjacency },
		{ "quads", ExecutionModeQuads },
		{ "isolines", ExecutionModeIsolines },
		{ "equal_spacing", ExecutionModeSpacingEqual },
		{ "fractional_even_spacing", ExecutionModeSpacingFractionalEven },
		{ "fractional_odd_spacing", ExecutionModeSpacingFractionalOdd },
		{ "line_strip", ExecutionModeOutputLineStrip },
		{ "triangle_strip", ExecutionModeOutputTriangleStrip }
	};

	// An x size of 0 marks that no size was declared, and then no LocalSize mode is written. If
	// just local_size_x = 8 is given, the result is 8, 1, 1.
	int local_size[3] = { 0, 1, 1 };
	for(InterfaceLayout* layout: interface_layouts)
		for(const Layout::Qualifier& q: layout->layout.qualifiers)
		{
			auto i = modes.find(q.name);
			if(i!=modes.end())
				writer.write_op(content.exec_modes, OpExecutionMode, function_id, i->second);
			else if(q.name=="points")
				writer.write_op(content.exec_modes, OpExecutionMode, function_id,
					(layout->interface=="in" ? ExecutionModeInputPoints : ExecutionModeOutputPoints));
			else if(q.name=="vertices" || q.name=="max_vertices")
				writer.write_op(content.exec_modes, OpExecutionMode, function_id, ExecutionModeOutputVertices, q.value);
			else if(q.name=="local_size_x")
				local_size[0] = q.value;
			else if(q.name=="local_size_y")
				local_size[1] = q.value;
			else if(q.name=="local_size_z")
				local_size[2] = q.value;
		}

	if(stage->type==Stage::COMPUTE && local_size[0])
	{
		// Six words: the opcode word, the function, the mode and three sizes.
		writer.begin_op(content.exec_modes, OpExecutionMode, 6);
		writer.write(function_id);
		writer.write(ExecutionModeLocalSize);
		for(int s: local_size)
			writer.write(s);
		writer.end_op(OpExecutionMode);
	}
}

} // namespace SL
} // namespace GL
} // namespace Qor
