/*
 * Walks the syntax tree with a running byte offset that is shared by the two visits. Entering a
 * struct restarts it at zero; each member then rounds it up to its own alignment, records it and
 * moves it on by its size.
 */
#include "gl/sl/transform/struct_organizer.h"
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

void StructOrganizer::visit(StructDeclaration& strct)
{
	int saved = offset;
	int saved_rule = rule;
	offset = 0;
	// Members of a std140 block are measured by that rule: a mat2 there takes 32 bytes.
	rule = (strct.block_declaration ? MemoryRequirementsCalculator::get_block_rule(*strct.block_declaration)
		: MemoryRequirementsCalculator::BY_FLAGS);
	TraversingVisitor::visit(strct);
	// Leaving the outermost struct brings back -1, which makes the variable visit skip
	// declarations outside structs.
	offset = saved;
	rule = saved_rule;
}

void StructOrganizer::visit(VariableDeclaration& var)
{
	if(offset<0)
		return;

	Layout::Qualifier* offset_qualifier = nullptr;
	bool has_matrix_layout = false;
	if(var.layout)
		for(Layout::Qualifier& q: var.layout->qualifiers)
		{
			if(q.name=="offset" && q.has_value)
			{
				// An explicit offset can only move a member forward: 8 asked for after 16 bytes
				// stays 16.
				if(q.value>=offset)
					offset = q.value;
				offset_qualifier = &q;
			}
			else if(q.name=="row_major" || q.name=="column_major")
				has_matrix_layout = true;
		}

	MemoryRequirementsCalculator calculator(static_cast<MemoryRequirementsCalculator::Rule>(rule));
	var.visit(calculator);
	std::uint32_t alignment = (calculator.alignment ? calculator.alignment : 1);
	// Rounds up to a multiple of the alignment: 20 aligned to 16 gives 35/16*16 = 32.
	std::uint32_t aligned = (static_cast<std::uint32_t>(offset)+alignment-1)/alignment*alignment;
	offset = static_cast<int>(aligned);

	if(offset_qualifier)
		offset_qualifier->value = offset;
	else
	{
		Layout::Qualifier q;
		q.name = "offset";
		q.has_value = true;
		q.value = offset;
		add_layout_qualifier(var.layout, q);
	}

	if(!has_matrix_layout)
	{
		TypeDeclaration* type = var.type_declaration;
		BasicTypeDeclaration* basic = as_basic_type(type);
		// Arrays of matrices, however deeply nested, need the qualifier too.
		while(basic && basic->kind==BasicTypeDeclaration::ARRAY)
			basic = as_basic_type(basic->base_type);
		if(basic && basic->kind==BasicTypeDeclaration::MATRIX)
		{
			Layout::Qualifier q;
			q.name = "column_major";
			add_layout_qualifier(var.layout, q);
		}
	}

	offset += calculator.size;
}

} // namespace SL
} // namespace GL
} // namespace Qor
