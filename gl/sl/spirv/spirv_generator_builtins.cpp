/*
 * Turns calls of built-in functions into SPIR-V instructions. visit_builtin describes the argument
 * kinds as a string, picks a table row by that string and the name, and then either writes the
 * row's instruction itself or passes the call to the row's handler. The handlers deal with calls
 * whose operands must be split, reordered or chosen by image type and stage. Argument ids arrive
 * already evaluated, and the result id is left in r_expression_result_id. An operand that needs an
 * instruction of its own is produced before the main instruction is begun, because the words of
 * one instruction must stay together.
 */
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/errors.h"
#include "gl/sl/spirv/spirv_constants.h"
#include "gl/sl/spirv/spirv_generator.h"

namespace Qor {
namespace GL {
namespace SL {

using namespace SpirV;

namespace {

using BuiltinFunctionInfo = SpirVGenerator::BuiltinFunctionInfo;

/** The first row for the name whose argument kinds match, or the closing
row. */
const BuiltinFunctionInfo* find_builtin_function(const std::string& name, const std::string& signature)
{
	// Every call of a built-in asks; the rows of one name are few.
	static const std::unordered_map<std::string_view, std::vector<const BuiltinFunctionInfo*>> rows = []
	{
		// The keys are views of the names in the table, not copies. Each vector keeps table order,
		// so the earlier of two matching rows wins.
		std::unordered_map<std::string_view, std::vector<const BuiltinFunctionInfo*>> r;
		for(const BuiltinFunctionInfo* info=SpirVGenerator::builtin_functions; info->name[0]; ++info)
			r[info->name].push_back(info);
		return r;
	}();

	// A row with empty arg_types accepts any signature, so it has to stand after the more specific
	// rows of the same name.
	auto i = rows.find(name);
	if(i!=rows.end())
		for(const BuiltinFunctionInfo* info: i->second)
			if(!info->arg_types[0] || signature==info->arg_types)
				return info;
	// An unknown name or an unmatched signature yields the row with the empty name, never null.
	// The caller can therefore read the result at once and detects failure by the absence of both
	// opcode and handler.
	const BuiltinFunctionInfo* last = SpirVGenerator::builtin_functions;
	while(last->name[0])
		++last;
	return last;
}

// The image has to be the first argument. A missing argument or type throws internal_error, while
// a type of another class makes the reference cast throw std::bad_cast.
ImageTypeDeclaration& get_call_image_type(FunctionCall& call)
{
	if(call.arguments.empty() || !call.arguments[0]->type)
		throw internal_error("builtin call without image argument");
	return dynamic_cast<ImageTypeDeclaration&>(*call.arguments[0]->type);
}

}

void SpirVGenerator::visit_builtin(FunctionCall& call, const std::vector<Id>& args, Id type_id)
{
	// Each argument of basic type adds one letter for its element type, so the vector size plays
	// no part: a vec3 and a float give "ff", an ivec2 and a uint give "iu". Arguments of other
	// types add nothing.
	std::string signature;
	for(const auto& a: call.arguments)
		if(BasicTypeDeclaration* basic = as_basic_type(a->type))
		{
			BasicTypeDeclaration* element = get_element_type(*basic);
			if(element && element->kind==BasicTypeDeclaration::INT)
				signature += (element->sign ? 'i' : 'u');
			else if(element && element->kind==BasicTypeDeclaration::FLOAT)
				signature += 'f';
			else if(element && element->kind==BasicTypeDeclaration::BOOL)
				signature += 'b';
			else
				signature += '?';
		}

	const BuiltinFunctionInfo* info = find_builtin_function(call.name, signature);

	if(info->capability)
		add_capability(info->capability);
	// A row without an opcode must name a handler, which then writes everything and sets the
	// result. The closing row of the table is meant to end up here too, as an unknown function.
	if(!info->opcode)
	{
		if(!info->handler)
			throw internal_error("unknown builtin function "+call.name);
		return (this->*(info->handler))(call, args);
	}

	// With an instruction set named, the row's opcode is a number within that set. The instruction
	// actually written is then OpExtInst, followed by the set id and that number.
	bool extended = info->instruction_set[0];
	std::uint16_t opcode = (extended ? static_cast<std::uint16_t>(OpExtInst) : info->opcode);
	// OpDot takes vectors only; the dot product of two scalars is their product.
	if(opcode==OpDot && signature.size()==2 && !dynamic_cast<BasicTypeDeclaration&>(*call.arguments[0]->type).base_type)
		opcode = OpFMul;
	Id set_id = (extended ? get_instruction_set_id(info->instruction_set) : 0);
	r_expression_result_id = begin_expression(opcode, type_id, 0);
	if(extended)
	{
		writer.write(set_id);
		writer.write(info->opcode);
	}
	for(std::size_t i=0; i<call.arguments.size(); ++i)
	{
		// Operand i is argument arg_order[i], counted from 1, so an order of 2, 1 writes the
		// second argument first. Zero marks an unused place, which makes a call with more
		// arguments than the row describes, or more than four, an error.
		unsigned k = (i<4 ? info->arg_order[i] : 0);
		if(!k || k>args.size())
			throw internal_error("invalid builtin function info");
		writer.write(args[k-1]);
	}
	end_expression(opcode);
}

// Fetches and most queries work on a plain image, not on one combined with a sampler. A combined
// value is unpacked with OpImage, which writes an instruction, so this must be called before the
// caller begins its own.
SpirVGenerator::Id SpirVGenerator::get_image_id(ImageTypeDeclaration& image, Id argument)
{
	if(!image.sampled)
		return argument;
	// The type table holds the combined type here; image_type_ids leads from it to the type of the
	// image inside.
	Id sampled_type_id = lookup(image).first;
	auto i = image_type_ids.find(sampled_type_id);
	if(i==image_type_ids.end())
		throw key_error(sampled_type_id);
	return write_expression(OpImage, i->second, argument);
}

void SpirVGenerator::visit_builtin_matrix_comp_mult(FunctionCall& call, const std::vector<Id>& args)
{
	if(args.size()!=2)
		throw internal_error("invalid matrixCompMult call");
	BasicTypeDeclaration& type = dynamic_cast<BasicTypeDeclaration&>(*call.arguments[0]->type);
	if(!type.base_type)
		throw internal_error("invalid matrixCompMult call");
	// The low 16 bits of a matrix size are the column count and the high 16 bits the row count:
	// three columns of two rows are 0x20003, which gives n = 3.
	unsigned n = type.size&0xFFFF;
	Id column_type_id = lookup(*type.base_type).first;
	std::vector<Id> a(n), b(n);
	// SPIR-V has no componentwise product of matrices, so both are taken apart into columns, the
	// columns are multiplied as vectors, and the products are joined again.
	write_deconstruct(column_type_id, args[0], a.data(), n);
	write_deconstruct(column_type_id, args[1], b.data(), n);
	for(unsigned i=0; i<n; ++i)
		a[i] = write_expression(OpFMul, column_type_id, a[i], b[i]);
	r_expression_result_id = write_construct(lookup(*call.type).first, a.data(), n);
}

void SpirVGenerator::visit_builtin_texture(FunctionCall& call, const std::vector<Id>& args)
{
	if(args.size()<2)
		throw internal_error("invalid texture sampling call");
	ImageTypeDeclaration& image = get_call_image_type(call);
	Id type_id = lookup(*call.type).first;

	// Zero means no explicit level, as no SPIR-V id is zero. Implicit levels come from
	// derivatives, which outside the fragment stage are not available, so other stages sample
	// level 0.0 explicitly.
	Id lod = 0;
	if(call.name=="textureLod")
		lod = args.back();
	else if(stage->type!=Stage::FRAGMENT)
		lod = get_constant_id(get_standard_type_id(BasicTypeDeclaration::FLOAT, 1), 0.0f);

	Id dref = 0;
	if(image.shadow)
	{
		if(args.size()==2)
		{
			// The depth reference is the last component of the coordinate, so a vec3 gives index
			// 2. The coordinate itself is still passed whole below.
			BasicTypeDeclaration& coord = dynamic_cast<BasicTypeDeclaration&>(*call.arguments[1]->type);
			dref = begin_expression(OpCompositeExtract, lookup(*coord.base_type).first, 2);
			writer.write(args[1]);
			writer.write(coord.size-1);
			end_expression(OpCompositeExtract);
		}
		else
			dref = args[2];
	}

	std::uint16_t opcode;
	if(image.shadow)
		opcode = (lod ? OpImageSampleDrefExplicitLod : OpImageSampleDrefImplicitLod);
	else
		opcode = (lod ? OpImageSampleExplicitLod : OpImageSampleImplicitLod);
	r_expression_result_id = begin_expression(opcode, type_id, 0);
	writer.write(args[0]);
	writer.write(args[1]);
	if(dref)
		writer.write(dref);
	if(lod)
	{
		// The operand mask comes first and tells which optional operands follow it.
		writer.write(ImageOperandsLod);
		writer.write(lod);
	}
	end_expression(opcode);
}

void SpirVGenerator::visit_builtin_texel_fetch(FunctionCall& call, const std::vector<Id>& args)
{
	bool fetch = (call.name=="texelFetch");
	if(!fetch && call.name!="imageLoad")
		throw internal_error("invalid texture fetch call");
	ImageTypeDeclaration& image = get_call_image_type(call);
	// A multisample image is addressed by sample and has no levels, so ms and lod are never both
	// set. texelFetch thus takes three arguments in either case, and imageLoad takes two, or three
	// with a sample.
	bool ms = image.multisample;
	bool lod = fetch && !ms;
	if(args.size()!=2u+ms+lod)
		throw internal_error("invalid texture fetch call");

	// Obtained before begin_expression because it may write an OpImage instruction.
	Id image_id = get_image_id(image, args[0]);
	std::uint16_t opcode = (fetch ? OpImageFetch : OpImageRead);
	r_expression_result_id = begin_expression(opcode, lookup(*call.type).first, 0);
	writer.write(image_id);
	writer.write(args[1]);
	if(ms || lod)
	{
		// The sample or the level, whichever applies, is the last argument of the call.
		writer.write(lod ? ImageOperandsLod : ImageOperandsSample);
		writer.write(args.back());
	}
	end_expression(opcode);
}

void SpirVGenerator::visit_builtin_image_store(FunctionCall& call, const std::vector<Id>& args)
{
	ImageTypeDeclaration& image = get_call_image_type(call);
	if(args.size()!=3u+image.multisample)
		throw internal_error("invalid texture store call");
	// A store has no result, so it goes straight to the writer instead of through
	// begin_expression, and the result id is cleared at the end. The value to store is the last
	// argument of the call but precedes the optional sample in the instruction.
	writer.begin_op(content.function_body, OpImageWrite);
	writer.write(args[0]);
	writer.write(args[1]);
	writer.write(args.back());
	if(image.multisample)
	{
		writer.write(ImageOperandsSample);
		writer.write(args[2]);
	}
	writer.end_op(OpImageWrite);
	r_expression_result_id = 0;
}

void SpirVGenerator::visit_builtin_texture_query(FunctionCall& call, const std::vector<Id>& args)
{
	if(args.empty())
		throw internal_error("invalid texture query call");
	std::uint16_t opcode;
	if(call.name=="textureSize")
		opcode = OpImageQuerySizeLod;
	else if(call.name=="imageSize")
		opcode = OpImageQuerySize;
	else if(call.name=="textureSamples" || call.name=="imageSamples")
		opcode = OpImageQuerySamples;
	else if(call.name=="textureQueryLevels")
		opcode = OpImageQueryLevels;
	else if(call.name=="textureQueryLod")
		opcode = OpImageQueryLod;
	else
		throw internal_error("invalid texture query call");
	ImageTypeDeclaration& image = get_call_image_type(call);
	// A multisample image has a single level, and no level to query by.
	if(opcode==OpImageQuerySizeLod && image.multisample)
		opcode = OpImageQuerySize;

	// Only the level-of-detail query needs the sampler as well, so it alone keeps the combined
	// value.
	Id operand = (opcode==OpImageQueryLod ? args[0] : get_image_id(image, args[0]));
	// OpImageQuerySize takes nothing but the image, so further arguments are dropped for it.
	std::size_t n_args = (opcode==OpImageQuerySize ? 1 : args.size());
	r_expression_result_id = begin_expression(opcode, lookup(*call.type).first, n_args);
	writer.write(operand);
	for(std::size_t i=1; i<n_args; ++i)
		writer.write(args[i]);
	end_expression(opcode);
}

void SpirVGenerator::visit_builtin_interpolate(FunctionCall& call, const std::vector<Id>& args)
{
	// The argument must be a plain reference to an input variable; an element or a swizzle of one
	// is refused, because its expression is not a VariableReference.
	VariableReference* ref = (call.arguments.empty() ? nullptr : dynamic_cast<VariableReference*>(call.arguments[0].get()));
	if(!ref || !ref->declaration || ref->declaration->interface!="in")
		throw internal_error("invalid interpolate call");
	std::uint32_t instruction;
	if(call.name=="interpolateAtCentroid")
		instruction = GLSLstd450InterpolateAtCentroid;
	else if(call.name=="interpolateAtSample")
		instruction = GLSLstd450InterpolateAtSample;
	else if(call.name=="interpolateAtOffset")
		instruction = GLSLstd450InterpolateAtOffset;
	else
		throw internal_error("invalid interpolate call");

	Id set_id = get_instruction_set_id("GLSL.std.450");
	r_expression_result_id = begin_expression(OpExtInst, lookup(*call.type).first, 0);
	writer.write(set_id);
	writer.write(instruction);
	// The instruction takes a pointer to the input, so the id of the variable itself is written
	// and args[0] is passed over. The sample or offset, if there is one, follows unchanged.
	writer.write(lookup(*ref->declaration).first);
	for(std::size_t i=1; i<args.size(); ++i)
		writer.write(args[i]);
	end_expression(OpExtInst);
}

} // namespace SL
} // namespace GL
} // namespace Qor
