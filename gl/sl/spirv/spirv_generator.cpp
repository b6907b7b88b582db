/*
 * Walks the syntax trees of a module's stages and writes SPIR-V words into one stream per section,
 * which the writer joins after the last stage. Types and constants are kept in caches, so asking
 * again gives the id written the first time. An expression leaves the id of its value in
 * r_expression_result_id, and begin_expression sends its instruction to the function body or to
 * the globals according to constant_expression and spec_constant. While a struct's members are
 * declared, block_rule decides the strides of arrays and which form of a plain struct they use.
 */
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include "core/exceptions.h"
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/errors.h"
#include "gl/sl/spirv/spirv_constants.h"
#include "gl/sl/spirv/spirv_generator.h"

namespace Qor {
namespace GL {
namespace SL {

using namespace SpirV;

namespace {

// An alignment of 0 leaves n as it is instead of dividing by zero. Otherwise 20 at alignment 16
// gives 35/16*16 = 32.
std::uint32_t round_up_to(std::uint32_t n, std::uint32_t alignment)
{
	return alignment ? (n+alignment-1)/alignment*alignment : n;
}

// A missing layout equals one without qualifiers. Qualifiers are compared by position, so the same
// ones in another order count as different, which at worst gives a second type.
bool same_qualifiers(const Layout* a, const Layout* b)
{
	static const std::vector<Layout::Qualifier> none;
	const std::vector<Layout::Qualifier>& qa = (a ? a->qualifiers : none);
	const std::vector<Layout::Qualifier>& qb = (b ? b->qualifiers : none);
	return std::equal(qa.begin(), qa.end(), qb.begin(), qb.end(), [](const Layout::Qualifier& x, const Layout::Qualifier& y){
		return x.name==y.name && x.has_value==y.has_value && x.value==y.value; });
}

/** An in or out block, whose members are no memory but the stage's interface. */
bool is_stage_interface_block(const StructDeclaration& strct)
{
	const VariableDeclaration* var = strct.block_declaration;
	return var && (var->interface=="in" || var->interface=="out");
}

MemoryRequirementsCalculator::Rule get_struct_rule(const StructDeclaration& strct)
{
	return (strct.block_declaration ? MemoryRequirementsCalculator::get_block_rule(*strct.block_declaration)
		: MemoryRequirementsCalculator::BY_FLAGS);
}

/* Structs of one shape share a type only where their decorations agree: a
block's name, its layout, and how an in or out block's members are
interpolated.  Blocks of other names keep types of their own, as reflection
tells blocks apart by their type's name. */
bool same_decorations(TypeDeclaration& a, TypeDeclaration& b)
{
	StructDeclaration* sa = a.as_struct();
	StructDeclaration* sb = b.as_struct();
	// Only structs carry the decorations compared here; for other types the answer of
	// TypeComparer, which find_equivalent_type asks first, stands alone.
	if(!sa || !sb)
		return true;
	if(sa->block_name!=sb->block_name || get_struct_rule(*sa)!=get_struct_rule(*sb))
		return false;
	// Members are paired by position and the walk ends with the shorter list, so the comparison of
	// the members' number and types is left to TypeComparer.
	for(auto i=sa->members.body.begin(), j=sb->members.body.begin(); (i!=sa->members.body.end() && j!=sb->members.body.end()); ++i, ++j)
	{
		const VariableDeclaration* ma = leaf_cast<VariableDeclaration>(i->get());
		const VariableDeclaration* mb = leaf_cast<VariableDeclaration>(j->get());
		if(!ma || !mb)
			continue;
		if(ma->interpolation!=mb->interpolation || ma->sampling!=mb->sampling
			|| !same_qualifiers(ma->layout.get(), mb->layout.get()))
			return false;
	}
	return true;
}

}

// Leaves first at 0. Ids start at 1 and a vector's key has its component's id in first, so scalar
// and vector keys cannot meet. The sign matters for INT alone, and the width is no part of the
// key.
SpirVGenerator::TypeKey::TypeKey(BasicTypeDeclaration::Kind kind, bool sign)
{
	switch(kind)
	{
	case BasicTypeDeclaration::VOID: second = 'v'; break;
	case BasicTypeDeclaration::BOOL: second = 'b'; break;
	case BasicTypeDeclaration::INT: second = (sign ? 'i' : 'u'); break;
	case BasicTypeDeclaration::FLOAT: second = 'f'; break;
	default: throw std::invalid_argument("TypeKey::TypeKey");
	}
}

SpirVGenerator::SpirVGenerator():
	writer(content)
{
	/* Room for a typical module from the start: growing the streams word by
	word reallocates them many times over. */
	content.globals.reserve(1024);
	content.names.reserve(2048);
	content.decorations.reserve(512);
	content.functions.reserve(4096);
	content.locals.reserve(256);
	content.function_body.reserve(2048);
}

// The type and constant caches live on from stage to stage, so that the stages share their
// declarations. What describes a single stage, such as its interface layouts and statement
// positions, is cleared or replaced for each.
void SpirVGenerator::apply(const Module& module, const Features& f)
{
	features = f;
	source_map = &module.source_map;
	add_capability(CapabilityShader);
	for(const Stage& s: module.stages)
	{
		stage = const_cast<Stage*>(&s);
		interface_layouts.clear();
		global_statements.clear();
		/* One collector for all the functions: each body is walked once, and
		what it depends on is the same whichever function reached it first. */
		DependencyCollector collector;
		for(const auto& statement: stage->content.body)
		{
			// The size before the insertion is the statement's position: 0 for the first, 1 for
			// the next.
			global_statements.emplace(statement.get(), global_statements.size());
			if(FunctionDeclaration* func = leaf_cast<FunctionDeclaration>(statement.get()))
				if(func->source!=-1 && func->definition==func)
					collector.collect(*func);
		}
		used_declarations = collector.take();
		stage->content.visit(*this);
		// Generating one definition may queue others, so each is taken off the list before it is
		// generated and the loop runs until none is left. This has to happen while stage still
		// points to the stage whose calls need them.
		while(!pending_builtin_definitions.empty())
		{
			FunctionDeclaration* func = pending_builtin_definitions.back();
			pending_builtin_definitions.pop_back();
			generate_function(*func);
		}
	}
	stage = nullptr;
	// next_id is one above the last id handed out, which is the bound a SPIR-V header wants: with
	// 57 as the highest id it is 58.
	writer.finalize(TOOL_ID, next_id);
}

// A new entry gets type id 0. allocate_id later fills in the type and keeps the id, so
// instructions already written with it stay valid.
SpirVGenerator::Id SpirVGenerator::get_id(Node& node)
{
	auto i = declared_ids.find(&node);
	if(i!=declared_ids.end())
		return i->second.first;
	Id id = new_id();
	declared_ids.emplace(&node, std::make_pair(id, Id(0)));
	return id;
}

SpirVGenerator::Id SpirVGenerator::allocate_id(Node& node, Id type_id)
{
	auto i = declared_ids.find(&node);
	if(i!=declared_ids.end())
	{
		// A type id other than 0 means that the declaration was generated before; an entry still
		// at 0 may be completed.
		if(i->second.second)
			throw key_error(&node);
		i->second.second = type_id;
		return i->second.first;
	}
	Id id = new_id();
	declared_ids.emplace(&node, std::make_pair(id, type_id));
	return id;
}

// Unlike allocate_id, this does not complete a forward id: the caller brings an id of its own, so
// an entry that exists already is an error.
void SpirVGenerator::register_id(Node& node, Id id, Id type_id)
{
	if(!declared_ids.emplace(&node, std::make_pair(id, type_id)).second)
		throw key_error(&node);
}

// Throws instead of adding an entry, so a use before the declaration shows up here. The reference
// stays good while other ids are added, as elements of an unordered_map do not move.
const std::pair<SpirVGenerator::Id, SpirVGenerator::Id>& SpirVGenerator::lookup(Node& node) const
{
	auto i = declared_ids.find(&node);
	if(i==declared_ids.end())
		throw key_error(&node);
	return i->second;
}

// Tries the declared types one after another and stops at the first match. The type then shares
// that id and nothing new is written to the globals, so callers return at once on true.
bool SpirVGenerator::find_equivalent_type(TypeDeclaration& type)
{
	for(const auto& entry: type_ids)
		if(entry.first!=&type && TypeComparer().apply(*entry.first, type) && same_decorations(*entry.first, type))
		{
			register_type(type, entry.second);
			return true;
		}
	return false;
}

void SpirVGenerator::register_type(TypeDeclaration& type, Id id)
{
	// A type has no type of its own, hence the 0. Both tables need the entry: declared_ids serves
	// lookup, type_ids serves the search for equivalent types.
	register_id(type, id, 0);
	type_ids.emplace(&type, id);
}

SpirVGenerator::Id SpirVGenerator::allocate_type_id(TypeDeclaration& type)
{
	Id id = allocate_id(type, 0);
	type_ids.emplace(&type, id);
	return id;
}

// The collector walks the function only on the first request. The reference stays valid as other
// functions are added, because a map's elements do not move.
const std::set<Node*>& SpirVGenerator::get_dependencies(FunctionDeclaration& func)
{
	auto i = function_dependencies.find(&func);
	if(i==function_dependencies.end())
		i = function_dependencies.emplace(&func, DependencyCollector().apply(func)).first;
	return i->second;
}

void SpirVGenerator::add_capability(std::int32_t capability)
{
	if(used_capabilities.insert(capability).second)
		writer.write_op(content.capabilities, OpCapability, capability);
}

SpirVGenerator::Id SpirVGenerator::get_instruction_set_id(const std::string& name)
{
	// A new entry starts at 0, which is no valid id, so 0 means not written yet. The other id
	// caches here use the same test.
	Id& id = instruction_set_ids[name];
	if(!id)
	{
		id = new_id();
		writer.begin_op(content.extensions, OpExtInstImport);
		writer.write(id);
		writer.write_string(name);
		writer.end_op(OpExtInstImport);
	}
	return id;
}

// Sizes 0 and 1 ask for the scalar. A vector asks for its component first, since SPIR-V wants a
// type declared before it is used: a float is keyed (0, 'f'), and if it got id 7, a vector of
// three is keyed (7, 3). Integers and floats made here have 32 bits; other widths are declared by
// the visit of their declaration.
SpirVGenerator::Id SpirVGenerator::get_standard_type_id(BasicTypeDeclaration::Kind kind, unsigned size, bool sign)
{
	Id component = 0;
	TypeKey key;
	if(size>1)
	{
		component = get_standard_type_id(kind, 1, sign);
		key = TypeKey(component, size);
	}
	else
		key = TypeKey(kind, sign);

	Id& id = standard_type_ids[key];
	if(!id)
	{
		id = new_id();
		if(size>1)
			writer.write_op(content.globals, OpTypeVector, id, component, size);
		else if(kind==BasicTypeDeclaration::VOID)
			writer.write_op(content.globals, OpTypeVoid, id);
		else if(kind==BasicTypeDeclaration::BOOL)
			writer.write_op(content.globals, OpTypeBool, id);
		else if(kind==BasicTypeDeclaration::INT)
			writer.write_op(content.globals, OpTypeInt, id, 32, sign);
		else
			writer.write_op(content.globals, OpTypeFloat, id, 32);
	}
	return id;
}

// Only looks, so asking declares nothing, and the answer is false until the type has been
// declared. For INT it matches the signed type alone.
bool SpirVGenerator::is_standard_type(Id id, BasicTypeDeclaration::Kind kind) const
{
	auto i = standard_type_ids.find(TypeKey(kind, true));
	return i!=standard_type_ids.end() && i->second && i->second==id;
}

// The storage class is part of the type, so pointers to one type in two classes get two ids. The
// key holds the type first, while the instruction takes the storage class first.
SpirVGenerator::Id SpirVGenerator::get_pointer_type_id(Id type_id, std::uint32_t storage_class)
{
	Id& id = pointer_type_ids[TypeKey(type_id, storage_class)];
	if(!id)
	{
		id = new_id();
		writer.write_op(content.globals, OpTypePointer, id, storage_class, type_id);
	}
	return id;
}

SpirVGenerator::Id SpirVGenerator::get_array_type_id(TypeDeclaration& element, Id length_id, bool extended_alignment, bool row_major)
{
	/* The type resolver flags every array of an interface block; a std430
	block packs them all the same, as the offsets of its members say. */
	auto rule = static_cast<MemoryRequirementsCalculator::Rule>(block_rule);
	if(rule==MemoryRequirementsCalculator::STD430)
		extended_alignment = false;
	else if(rule==MemoryRequirementsCalculator::STD140)
		extended_alignment = true;

	// Resolved under block_rule, so an array of plain structs inside a block holds the struct as
	// laid out for that block.
	Id element_id = get_type_id(element);
	// Rows of a row-major matrix take other room than its columns, so its arrays are other types.
	const BasicTypeDeclaration* element_basic = as_basic_type(&element);
	// Dropped for elements other than matrices, so that the qualifier does not split one array
	// type in two.
	row_major = (row_major && element_basic && element_basic->kind==BasicTypeDeclaration::MATRIX);
	// The second half of the key packs four values: the length id in bits 0 to 21, the alignment
	// flag in bit 22, the rule in bits 23 and 24, row_major in bit 25. Length id 12 with the flag
	// set and a rule of value 2 gives 0x140000C. This relies on length ids below 0x400000 and
	// rules below 4.
	Id& id = array_type_ids[TypeKey(element_id, length_id|Id(extended_alignment)<<22|Id(rule)<<23|Id(row_major)<<25)];
	if(!id)
	{
		id = new_id();
		if(length_id)
			writer.write_op(content.globals, OpTypeArray, id, element_id, length_id);
		else
			writer.write_op(content.globals, OpTypeRuntimeArray, id, element_id);

		// An array of samplers or images has no memory layout; a driver may fail on a stride.
		if(!as_image_type(get_ultimate_base_type(&element)))
		{
			MemoryRequirementsCalculator calc(rule, row_major);
			element.visit(calc);
			// An element of size 12 and alignment 16 takes a stride of 16. One of size 4 and
			// alignment 4 takes 4, or 16 with extended alignment.
			std::uint32_t stride = round_up_to(calc.size, calc.alignment);
			if(extended_alignment)
				stride = round_up_to(stride, 16);
			writer.write_op_decorate(id, DecorationArrayStride, stride);
		}
	}
	return id;
}

// An array's length belongs to the variable and not to its type declaration, so one declaration
// can stand for arrays of several lengths. Without a size the length id is 0, which makes a
// runtime array.
SpirVGenerator::Id SpirVGenerator::get_variable_type_id(VariableDeclaration& var)
{
	BasicTypeDeclaration* basic = as_basic_type(var.type_declaration);
	if(basic && basic->kind==BasicTypeDeclaration::ARRAY)
	{
		if(!basic->base_type)
			throw internal_error("array without element type");
		Id length_id = (var.array_size ? get_array_length_id(*var.array_size) : 0);
		return get_array_type_id(*basic->base_type, length_id, basic->extended_alignment,
			has_layout_qualifier(var.layout.get(), "row_major"));
	}
	if(!var.type_declaration)
		throw internal_error("variable without type");
	return get_type_id(*var.type_declaration);
}

SpirVGenerator::Id SpirVGenerator::get_array_length_id(Expression& size)
{
	/* A size that reads a specialisation constant is an operation redone
	when it is specialised; written once, so that every use of the array
	has one type. */
	Id& id = array_length_ids[&size];
	if(!id)
	{
		// The size may be needed while other code is being generated, so both flags are saved and
		// put back; with constant_expression set, its instructions go to the globals.
		bool saved = constant_expression;
		bool saved_spec = spec_constant;
		constant_expression = true;
		spec_constant = SpirVConstantForm::get_form(size, computed_constants, specialised_constants).specialised;
		// Cleared so that the id of an earlier expression cannot pass for the length.
		r_expression_result_id = 0;
		size.visit(*this);
		constant_expression = saved;
		spec_constant = saved_spec;
		id = r_expression_result_id;
	}
	return id;
}

SpirVGenerator::Id SpirVGenerator::get_type_id(TypeDeclaration& type)
{
	Id id = lookup(type).first;
	StructDeclaration* strct = type.as_struct();
	if(!strct || !strct->block_name.empty() || block_rule==MemoryRequirementsCalculator::BY_FLAGS)
		return id;

	/* A struct declared outside the blocks that hold it is laid out by the
	rule of each of them, so it gets one type for every rule. */
	Id& laid_out_id = laid_out_struct_ids[TypeKey(id, block_rule)];
	// The id is stored before the members are written. Nested structs may add entries to the same
	// map meanwhile, which leaves this reference valid.
	if(!laid_out_id)
	{
		laid_out_id = new_id();
		writer.write_op_name(laid_out_id, strct->name);
		write_struct_type(*strct, laid_out_id, block_rule);
	}
	return laid_out_id;
}

// An empty name stands for an image without a format qualifier and gives the unknown format; a
// name that is not in the table throws.
std::uint32_t SpirVGenerator::get_format(const std::string& name)
{
	static const std::map<std::string, std::uint32_t> formats =
	{
		{ std::string(), ImageFormatUnknown },
		{ "rgba32f", ImageFormatRgba32f },
		{ "rgba16f", ImageFormatRgba16f },
		{ "r32f", ImageFormatR32f },
		{ "rgba8", ImageFormatRgba8 },
		{ "rgba8_snorm", ImageFormatRgba8Snorm },
		{ "rg32f", ImageFormatRg32f },
		{ "rg16f", ImageFormatRg16f },
		{ "r16f", ImageFormatR16f },
		{ "rgba16", ImageFormatRgba16 },
		{ "rg16", ImageFormatRg16 },
		{ "rg8", ImageFormatRg8 },
		{ "r16", ImageFormatR16 },
		{ "r8", ImageFormatR8 },
		{ "rgba16_snorm", ImageFormatRgba16Snorm },
		{ "rg16_snorm", ImageFormatRg16Snorm },
		{ "rg8_snorm", ImageFormatRg8Snorm },
		{ "r16_snorm", ImageFormatR16Snorm },
		{ "r8_snorm", ImageFormatR8Snorm }
	};
	auto i = formats.find(name);
	if(i==formats.end())
		throw std::invalid_argument("SpirVGenerator::get_format");
	return i->second;
}

void SpirVGenerator::visit(BasicTypeDeclaration& type)
{
	BasicTypeDeclaration* scalar = &type;
	if(type.kind==BasicTypeDeclaration::VECTOR)
		scalar = as_basic_type(type.base_type);
	// Void, bool, 32-bit integers and floats, and vectors of them, take the ids of
	// get_standard_type_id, as the generator also asks for these types without a declaration.
	// SPIR-V does not allow two declarations of the same non-aggregate type, so both ways must end
	// at one id.
	if(scalar && !scalar->base_type && scalar->kind!=BasicTypeDeclaration::ALIAS &&
		scalar->kind!=BasicTypeDeclaration::ARRAY && scalar->kind!=BasicTypeDeclaration::VECTOR &&
		scalar->kind!=BasicTypeDeclaration::MATRIX &&
		!((scalar->kind==BasicTypeDeclaration::INT || scalar->kind==BasicTypeDeclaration::FLOAT) && scalar->size!=32))
	{
		unsigned size = (type.kind==BasicTypeDeclaration::VECTOR ? type.size : 1);
		Id id = get_standard_type_id(scalar->kind, size, scalar->sign);
		register_type(type, id);
		writer.write_op_name(id, type.name);
		return;
	}

	if(find_equivalent_type(type))
		return;
	// An array cannot be declared without its length; get_variable_type_id does it for each
	// variable.
	if(type.kind==BasicTypeDeclaration::ALIAS || type.kind==BasicTypeDeclaration::ARRAY)
		return;

	Id id = allocate_type_id(type);
	writer.write_op_name(id, type.name);
	switch(type.kind)
	{
	case BasicTypeDeclaration::INT:
		writer.write_op(content.globals, OpTypeInt, id, type.size, type.sign);
		break;
	case BasicTypeDeclaration::FLOAT:
		writer.write_op(content.globals, OpTypeFloat, id, type.size);
		break;
	case BasicTypeDeclaration::VECTOR:
		writer.write_op(content.globals, OpTypeVector, id, lookup(*type.base_type).first, type.size);
		break;
	case BasicTypeDeclaration::MATRIX:
		// A matrix packs its size as rows in the upper half and columns in the lower: 0x30004 is
		// four columns of three rows. SPIR-V takes the column type, which is base_type, and the
		// number of columns.
		writer.write_op(content.globals, OpTypeMatrix, id, lookup(*type.base_type).first, type.size&0xFFFF);
		break;
	default:
		throw internal_error("unknown basic type");
	}
}

void SpirVGenerator::visit(ImageTypeDeclaration& image)
{
	if(find_equivalent_type(image))
		return;

	Id id = allocate_type_id(image);
	std::uint32_t format = get_format(image.format);
	// A sampled image needs two types, the image and the sampled image around it. The
	// declaration's id names the outer one, and image_type_ids leads from it to the image. A
	// storage image is the image type itself.
	Id image_id = (image.sampled ? new_id() : id);
	if(!image.base_type)
		throw internal_error("image without sampled type");

	writer.begin_op(content.globals, OpTypeImage, 9);
	writer.write(image_id);
	writer.write(lookup(*image.base_type).first);
	// SPIR-V counts dimensions from 0 for 1D, one below the enumerators used here.
	writer.write(image.dimensions-1);
	writer.write(image.shadow);
	writer.write(image.array);
	writer.write(image.multisample);
	// In SPIR-V 1 marks an image used with a sampler and 2 one that is read and written without.
	writer.write(image.sampled ? 1 : 2);
	writer.write(format);
	writer.end_op(OpTypeImage);

	if(image.sampled)
	{
		writer.write_op_name(id, image.name);
		writer.write_op(content.globals, OpTypeSampledImage, id, image_id);
		if(!image_type_ids.emplace(id, image_id).second)
			throw key_error(id);
	}

	if(image.dimensions==ImageTypeDeclaration::ONE)
		add_capability(image.sampled ? CapabilitySampled1D : CapabilityImage1D);
	else if(image.dimensions==ImageTypeDeclaration::CUBE && image.array)
		add_capability(image.sampled ? CapabilitySampledCubeArray : CapabilityImageCubeArray);
	if(image.multisample && !image.sampled)
	{
		add_capability(CapabilityStorageImageMultisample);
		// Arrayed storage images with several samples need one more.
		if(image.array)
			add_capability(CapabilityImageMSArray);
	}
	// The test relies on SPIR-V's numbering: the unknown format and the five that need no extra
	// capability come before Rg32f, and the others known to get_format run from there to R8Snorm.
	if(format>=ImageFormatRg32f && format<=ImageFormatR8Snorm)
		add_capability(CapabilityStorageImageExtendedFormats);
}

void SpirVGenerator::visit(StructDeclaration& strct)
{
	if(find_equivalent_type(strct))
		return;

	Id id = allocate_type_id(strct);
	writer.write_op_name(id, strct.block_name.empty() ? strct.name : strct.block_name);
	if(!strct.block_name.empty())
		writer.write_op_decorate(id, DecorationBlock);

	// A plain struct is written by its own flags here; its forms for the rules of blocks come from
	// get_type_id when a block holds it.
	write_struct_type(strct, id, get_struct_rule(strct));
}

// Member types are declared as the loop meets them and only their ids are kept. The struct
// instruction comes last, because its operands must be declared before it and an instruction
// cannot be begun in the globals while another is open there.
void SpirVGenerator::write_struct_type(StructDeclaration& strct, Id id, int rule_value)
{
	auto rule = static_cast<MemoryRequirementsCalculator::Rule>(rule_value);
	// compare gives 0 on a match, hence the negation. A plain struct's empty block name does not
	// match.
	bool builtin = !strct.block_name.compare(0, 3, "gl_");
	// An in or out block has no memory layout; its members say how they are interpolated.
	bool stage_interface = is_stage_interface_block(strct);
	// The offsets a plain struct carries are those of its own flags; another rule places its members anew.
	bool own_offsets = (!strct.block_name.empty() || rule==MemoryRequirementsCalculator::BY_FLAGS);
	std::uint32_t end = 0;

	// get_variable_type_id reads block_rule for arrays and nested structs. Saved because a nested
	// struct comes back into this function while the outer one is still being written.
	int saved_rule = block_rule;
	block_rule = rule;

	std::vector<Id> member_types;
	for(const auto& statement: strct.members.body)
	{
		VariableDeclaration* member = leaf_cast<VariableDeclaration>(statement.get());
		if(!member)
			continue;
		// Counts the variable declarations only, so a skipped statement leaves no gap in the
		// member numbers.
		Id index = member_types.size();
		member_types.push_back(get_variable_type_id(*member));
		writer.write_op_member_name(id, index, member->name);

		if(builtin)
		{
			std::uint32_t semantic = get_builtin_semantic(member->name);
			write_builtin_capability(semantic);
			writer.write_op_member_decorate(id, index, DecorationBuiltIn, semantic);
			continue;
		}
		if(stage_interface)
		{
			write_interpolation(id, index, *member, false);
			continue;
		}

		if(!own_offsets)
		{
			MemoryRequirementsCalculator calc(rule);
			member->visit(calc);
			// With a first member of size 4 and a second of alignment 16 and size 12, the offsets
			// are 0 and 16 and end becomes 28. A third of alignment 4 then follows at 28.
			std::uint32_t offset = round_up_to(end, calc.alignment);
			writer.write_op_member_decorate(id, index, DecorationOffset, offset);
			end = offset+calc.size;
		}
		if(member->layout)
			for(const Layout::Qualifier& q: member->layout->qualifiers)
			{
				// A qualifier's offset is passed over where one was computed above, as a member
				// takes a single Offset.
				if(q.name=="offset" && own_offsets)
					writer.write_op_member_decorate(id, index, DecorationOffset, q.value);
				else if(q.name=="column_major")
					writer.write_op_member_decorate(id, index, DecorationColMajor);
				else if(q.name=="row_major")
					writer.write_op_member_decorate(id, index, DecorationRowMajor);
			}

		TypeDeclaration* type = member->type_declaration;
		BasicTypeDeclaration* basic = as_basic_type(type);
		// SPIR-V puts the matrix stride on the member even when it is an array of matrices, so the
		// arrays are peeled off first.
		while(basic && basic->kind==BasicTypeDeclaration::ARRAY)
			basic = as_basic_type(basic->base_type);
		if(basic && basic->kind==BasicTypeDeclaration::MATRIX && basic->base_type)
		{
			// The stride is the room of one column, or of one row where the matrix is row-major.
			bool row_major = has_layout_qualifier(member->layout.get(), "row_major");
			MemoryRequirementsCalculator calc(rule, row_major);
			basic->visit(calc);
			// Columns for a column-major matrix, rows for a row-major one: a size of 48 with three
			// columns gives a stride of 16.
			std::uint32_t count = (row_major ? basic->size>>16 : basic->size&0xFFFF);
			writer.write_op_member_decorate(id, index, DecorationMatrixStride, calc.size/count);
		}
	}

	block_rule = saved_rule;

	// The length counts the opcode word and the id besides the members: three members make five
	// words.
	writer.begin_op(content.globals, OpTypeStruct, 2+member_types.size());
	writer.write(id);
	for(Id t: member_types)
		writer.write(t);
	writer.end_op(OpTypeStruct);
}

void SpirVGenerator::visit(Literal& literal)
{
	if(!literal.type)
		throw internal_error("literal without type");
	r_expression_result_id = get_constant_id(lookup(*literal.type).first, literal.value);
	r_constant_result = true;
}

SpirVGenerator::ConstantKey SpirVGenerator::get_constant_key(Id type_id, const Variant& value)
{
	ConstantKey key;
	key.type_id = type_id;
	if(value.check_type<bool>())
		key.value = value.value<bool>();
	else if(value.check_type<int>())
		key.value = value.value<int>();
	else if(value.check_type<unsigned>())
		key.value = static_cast<std::int32_t>(value.value<unsigned>());
	else if(value.check_type<float>())
	{
		float f = value.value<float>();
		std::memcpy(&key.value, &f, sizeof(f));
	}
	else
		throw std::invalid_argument("SpirVGenerator::get_constant_key");
	return key;
}

// Writes a new constant on each call, so sharing is up to the caller, as in get_constant_id. A
// bool carries its value in the opcode and has no value word.
SpirVGenerator::Id SpirVGenerator::write_constant(Id type_id, std::uint32_t value, bool spec)
{
	Id id = new_id();
	if(is_standard_type(type_id, BasicTypeDeclaration::BOOL))
	{
		std::uint16_t opcode;
		if(value)
			opcode = (spec ? OpSpecConstantTrue : OpConstantTrue);
		else
			opcode = (spec ? OpSpecConstantFalse : OpConstantFalse);
		writer.write_op(content.globals, opcode, type_id, id);
	}
	else
		writer.write_op(content.globals, (spec ? OpSpecConstant : OpConstant), type_id, id, value);
	return id;
}

SpirVGenerator::Id SpirVGenerator::get_constant_id(Id type_id, const Variant& value)
{
	ConstantKey key = get_constant_key(type_id, value);
	Id& id = constant_ids[key];
	if(!id)
		id = write_constant(type_id, key.value, false);
	return id;
}

// A vector with the same constant in each component. It shares constant_ids with the scalars by
// using the component's id as the value; the key's type id is a vector's, so it cannot meet a
// scalar's key. The count needs no place in the key because the type implies it.
SpirVGenerator::Id SpirVGenerator::get_vector_constant_id(Id type_id, unsigned count, Id component_id)
{
	Id& id = constant_ids[get_constant_key(type_id, static_cast<int>(component_id))];
	if(!id)
	{
		id = new_id();
		writer.begin_op(content.globals, OpConstantComposite, 3+count);
		writer.write(type_id);
		writer.write(id);
		for(unsigned i=0; i<count; ++i)
			writer.write(component_id);
		writer.end_op(OpConstantComposite);
	}
	return id;
}

SpirVGenerator::Id SpirVGenerator::begin_expression(std::uint16_t opcode, Id type_id, unsigned n)
{
	// SPIR-V gives a function call a result id even when it returns void. Other instructions of
	// void type have none, and 0 is returned for them.
	bool has_result = (opcode==OpFunctionCall || !is_standard_type(type_id, BasicTypeDeclaration::VOID));
	if(!constant_expression)
	{
		if(!current_function)
			throw internal_error("non-constant expression outside a function");
		// The length is the operands, the opcode word, and two words for type and result id, so
		// two operands with a result make 5. As OpSpecConstantOp the same takes 6, for the wrapped
		// opcode. An n of 0 passes on a length of 0.
		writer.begin_op(content.function_body, opcode, (n ? n+1+(has_result ? 2 : 0) : 0));
	}
	else if(opcode==OpCompositeConstruct)
		writer.begin_op(content.globals, (spec_constant ? OpSpecConstantComposite : OpConstantComposite),
			(n ? n+1+(has_result ? 2 : 0) : 0));
	else if(spec_constant)
	{
		writer.begin_op(content.globals, OpSpecConstantOp, (n ? n+2+(has_result ? 2 : 0) : 0));
	}
	else
		throw internal_error("invalid non-specialization constant expression");

	Id id = 0;
	if(has_result)
	{
		id = new_id();
		writer.write(type_id);
		writer.write(id);
	}
	// OpSpecConstantOp names the operation it wraps after the result id and before the operands,
	// so callers write the same operands in either case.
	if(constant_expression && opcode!=OpCompositeConstruct)
		writer.write(opcode);
	return id;
}

// Has to arrive at the opcode that begin_expression wrote, so constant_expression and
// spec_constant must not change between the two. Operands are therefore evaluated before the
// instruction is begun.
void SpirVGenerator::end_expression(std::uint16_t opcode)
{
	if(constant_expression)
	{
		if(opcode==OpCompositeConstruct)
			opcode = (spec_constant ? OpSpecConstantComposite : OpConstantComposite);
		else
			opcode = OpSpecConstantOp;
	}
	writer.end_op(opcode);
}

SpirVGenerator::Id SpirVGenerator::write_expression(std::uint16_t opcode, Id type_id, Id operand)
{
	Id id = begin_expression(opcode, type_id, 1);
	writer.write(operand);
	end_expression(opcode);
	return id;
}

SpirVGenerator::Id SpirVGenerator::write_expression(std::uint16_t opcode, Id type_id, Id left, Id right)
{
	Id id = begin_expression(opcode, type_id, 2);
	writer.write(left);
	writer.write(right);
	end_expression(opcode);
	return id;
}

SpirVGenerator::Id SpirVGenerator::write_construct(Id type_id, const Id* constituents, unsigned count)
{
	Id id = begin_expression(OpCompositeConstruct, type_id, count);
	for(unsigned i=0; i<count; ++i)
		writer.write(constituents[i]);
	end_expression(OpCompositeConstruct);
	return id;
}

// Writes one extract per component, each of type_id, the component's type; out must have room for
// count ids.
void SpirVGenerator::write_deconstruct(Id type_id, Id composite_id, Id* out, unsigned count)
{
	for(unsigned i=0; i<count; ++i)
	{
		out[i] = begin_expression(OpCompositeExtract, type_id, 2);
		writer.write(composite_id);
		writer.write(i);
		end_expression(OpCompositeExtract);
	}
}

// Visits a node that lies inside an unfinished access, such as the index b[i] in a[b[i]], without
// mixing the two chains. The access state is set aside, and the swap leaves an empty chain for the
// node. r_expression_result_id is not restored, as it carries the node's value to the caller.
void SpirVGenerator::visit_isolated(Node& node)
{
	bool saved_access = composite_access;
	Id saved_base_id = r_composite_base_id;
	VariableDeclaration* saved_base = r_composite_base;
	VariableDeclaration* saved_cached = r_composite_cached;
	Expression* saved_value = r_composite_value;
	std::vector<Id> saved_chain;
	saved_chain.swap(r_composite_chain);
	bool saved_target = target_access;

	composite_access = false;
	r_composite_base_id = 0;
	r_composite_base = nullptr;
	r_composite_cached = nullptr;
	r_composite_value = nullptr;
	target_access = false;
	node.visit(*this);

	composite_access = saved_access;
	r_composite_base_id = saved_base_id;
	r_composite_base = saved_base;
	r_composite_cached = saved_cached;
	r_composite_value = saved_value;
	r_composite_chain.swap(saved_chain);
	target_access = saved_target;
}

// Ids only grow, so comparing them tells what was made since a point: with first at 40, a value of
// id 45 goes and one of id 12 stays.
void SpirVGenerator::prune_variable_values(Id first)
{
	for(auto i=variable_values.begin(); i!=variable_values.end(); )
	{
		if(i->second>=first)
			i = variable_values.erase(i);
		else
			++i;
	}
}

// variable_values holds one path and other the second. With first at 40, a variable at 12 on both
// paths stays; one at 12 and 30, one missing from other, or one at 45 on both is dropped, and the
// next read has to load it.
void SpirVGenerator::merge_variable_values(const std::map<VariableDeclaration*, Id>& other, Id first)
{
	for(auto i=variable_values.begin(); i!=variable_values.end(); )
	{
		auto j = other.find(i->first);
		if(i->second>=first || j==other.end() || j->second!=i->second)
			i = variable_values.erase(i);
		else
			++i;
	}
}

// Forgets the variables among the nodes, such as those a called function depends on and may have
// stored into. Nodes that are no cached variables have no effect.
void SpirVGenerator::erase_variable_values(const std::set<Node*>& nodes)
{
	// Fewer values are cached than a callee depends on.
	for(auto i=variable_values.begin(); i!=variable_values.end(); )
	{
		if(nodes.count(i->first))
			i = variable_values.erase(i);
		else
			++i;
	}
}

} // namespace SL
} // namespace GL
} // namespace Qor
