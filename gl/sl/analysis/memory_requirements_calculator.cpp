#include <cstdint>
#include <limits>
#include "gl/sl/analysis/detail/literal_integer.h"
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

std::uint64_t round_up(std::uint64_t x, std::uint64_t a)
{
	return (a ? (x+a-1)/a*a : x);
}

std::uint32_t saturate(std::uint64_t x)
{
	return (x>std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max() : x);
}

}

MemoryRequirementsCalculator::Rule MemoryRequirementsCalculator::get_block_rule(const VariableDeclaration& var)
{
	const Layout* layout = var.layout.get();
	if(has_layout_qualifier(layout, "std430"))
		return STD430;
	if(has_layout_qualifier(layout, "std140"))
		return STD140;
	if(var.interface=="buffer")
		return STD430;
	if(var.interface=="uniform")
		return STD140;
	return BY_FLAGS;
}

void MemoryRequirementsCalculator::visit(BasicTypeDeclaration& basic)
{
	switch(basic.kind)
	{
	case BasicTypeDeclaration::BOOL:
		size = 1;
		alignment = 1;
		break;
	case BasicTypeDeclaration::INT:
	case BasicTypeDeclaration::FLOAT:
		size = basic.size/8;
		alignment = size;
		break;
	case BasicTypeDeclaration::VECTOR:
		if(basic.base_type)
			basic.base_type->visit(*this);
		alignment = saturate(std::uint64_t(alignment)*(basic.size==3 ? 4 : basic.size));
		size = saturate(std::uint64_t(size)*basic.size);
		break;
	case BasicTypeDeclaration::MATRIX:
	{
		/* A matrix is an array of its columns, or of its rows where it is
		row-major; under std140 each of them is aligned like a vec4. */
		std::uint32_t count = (basic.size&0xFFFF);
		const BasicTypeDeclaration* column = as_basic_type(basic.base_type);
		if(row_major && column && column->base_type)
		{
			column->base_type->visit(*this);
			std::uint32_t columns = count;
			count = column->size;
			alignment = saturate(std::uint64_t(alignment)*(columns==3 ? 4 : columns));
			size = saturate(std::uint64_t(size)*columns);
		}
		else if(basic.base_type)
			basic.base_type->visit(*this);
		if(rule==STD140)
			alignment = round_up(alignment, 16);
		size = saturate(count*round_up(size, alignment));
		break;
	}
	case BasicTypeDeclaration::ARRAY:
		if(basic.base_type)
			basic.base_type->visit(*this);
		if(rule==STD140)
			alignment = round_up(alignment, 16);
		break;
	default:
		break;
	}

	// Inside a block the block's rule decides; the flag only speaks for itself outside one.
	if(rule==BY_FLAGS && basic.extended_alignment)
		alignment = saturate(round_up(alignment, 16));
}

void MemoryRequirementsCalculator::visit(StructDeclaration& strct)
{
	Rule saved = rule;
	if(rule==BY_FLAGS && strct.block_declaration)
		rule = get_block_rule(*strct.block_declaration);

	/* Offsets given to a plain struct hold for its own flags; in a block of
	another rule its members follow one another anew. */
	bool own_offsets = (!strct.block_name.empty() || rule==BY_FLAGS);
	std::uint64_t end = 0;
	std::uint32_t max_alignment = 1;
	for(const auto& s: strct.members.body)
	{
		size = 0;
		alignment = 1;
		offset = -1;
		s->visit(*this);
		std::uint64_t start = round_up((offset>=0 && own_offsets ? std::uint64_t(offset) : end), alignment);
		end = start+size;
		if(alignment>max_alignment)
			max_alignment = alignment;
	}
	alignment = max_alignment;
	if(extended(strct.extended_alignment))
		alignment = saturate(round_up(alignment, 16));
	// A block ends with its last member, as drivers report its data size.
	size = saturate(strct.block_name.empty() ? round_up(end, alignment) : end);

	rule = saved;
}

void MemoryRequirementsCalculator::visit(VariableDeclaration& var)
{
	Rule saved = rule;
	bool saved_row_major = row_major;
	if(var.block_declaration)
		rule = get_block_rule(var);
	if(has_layout_qualifier(var.layout.get(), "row_major"))
		row_major = true;
	else if(has_layout_qualifier(var.layout.get(), "column_major"))
		row_major = false;

	offset = get_layout_value(var.layout.get(), "offset", -1);
	if(var.type_declaration)
		var.type_declaration->visit(*this);
	std::int64_t n;
	if(var.array && Detail::get_literal_integer(var.array_size.get(), n))
		size = saturate(round_up(size, alignment)*std::uint64_t(n<0 ? 0 : n));

	rule = saved;
	row_major = saved_row_major;
}

} // namespace SL
} // namespace GL
} // namespace Qor
