/*
 * Counts the interface locations a declaration occupies, leaving the result in count. Visiting a
 * variable first counts its type, then multiplies by the array size; a struct adds up its members.
 */
#include <cstdint>
#include "gl/sl/analysis/detail/literal_integer.h"
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/stage.h"

namespace Qor {
namespace GL {
namespace SL {

void LocationCounter::visit(BasicTypeDeclaration& basic)
{
	// The low 16 bits hold the number of columns, and each column takes one location: a matrix of
	// 4 columns counts 4.
	if(basic.kind==BasicTypeDeclaration::MATRIX)
		count = basic.size&0xFFFF;
	else if(basic.kind==BasicTypeDeclaration::ARRAY && basic.base_type)
		// Each element takes what its type takes; the declaration counts the elements.
		basic.base_type->visit(*this);
	else
		count = 1;
}

void LocationCounter::visit(ImageTypeDeclaration&)
{
	count = 1;
}

void LocationCounter::visit(StructDeclaration& strct)
{
	std::int64_t total = 0;
	for(const auto& s: strct.members.body)
	{
		// Cleared so that a statement that sets no count does not add the previous member's again.
		count = 0;
		s->visit(*this);
		total = Detail::saturating_multiply<int>(total+count, 1);
	}
	count = static_cast<int>(total);
}

bool LocationCounter::is_per_vertex(const Stage& stage, const VariableDeclaration& var)
{
	if(!var.array || var.sampling=="patch")
		return false;
	if(var.interface=="in")
		return stage.type==Stage::GEOMETRY || stage.type==Stage::TESS_CONTROL || stage.type==Stage::TESS_EVAL;
	return var.interface=="out" && stage.type==Stage::TESS_CONTROL;
}

void LocationCounter::visit(VariableDeclaration& var)
{
	// Only the outermost declaration is per vertex, not its members.
	bool one_element = per_vertex;
	per_vertex = false;
	count = 1;
	if(var.type_declaration)
		var.type_declaration->visit(*this);
	// An array of 3 matrices with 4 columns gives 12, or 4 if per vertex. A size that is no
	// literal leaves the count of one element.
	std::int64_t n;
	if(var.array && !one_element && Detail::get_literal_integer(var.array_size.get(), n))
		count = Detail::saturating_multiply<int>(count, n);
}

} // namespace SL
} // namespace GL
} // namespace Qor
