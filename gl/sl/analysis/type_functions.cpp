/*
 * Answers questions about basic types by following their base_type links, without changing them.
 */
#include "gl/sl/analysis/reflect.h"

namespace Qor {
namespace GL {
namespace SL {

BasicTypeDeclaration* get_element_type(BasicTypeDeclaration& type)
{
	BasicTypeDeclaration* t = &type;
	while(t->kind==BasicTypeDeclaration::VECTOR || t->kind==BasicTypeDeclaration::MATRIX || t->kind==BasicTypeDeclaration::ARRAY)
	{
		// A matrix leads through its vector type to the scalar. An array of structs gives null, as
		// a struct is no basic type.
		t = as_basic_type(t->base_type);
		if(!t)
			return nullptr;
	}
	return t;
}

bool is_integer_or_float(const BasicTypeDeclaration& type)
{
	return type.kind==BasicTypeDeclaration::INT || type.kind==BasicTypeDeclaration::FLOAT;
}

bool is_vector_or_matrix(const BasicTypeDeclaration& type)
{
	return type.kind==BasicTypeDeclaration::VECTOR || type.kind==BasicTypeDeclaration::MATRIX;
}

// Works one way only, and identical types give false, so equality needs its own test. For ivec3 to
// vec3 the sizes 3 and 3 match, then the recursion accepts int to float.
bool can_convert_implicitly(const BasicTypeDeclaration& from, const BasicTypeDeclaration& to)
{
	if(from.kind==BasicTypeDeclaration::INT)
	{
		if(to.kind==BasicTypeDeclaration::FLOAT)
			return from.size<=to.size;
		return to.kind==BasicTypeDeclaration::INT && from.sign && !to.sign && from.size<=to.size;
	}
	if(from.kind!=to.kind || !is_vector_or_matrix(from) || from.size!=to.size)
		return false;
	const auto* from_base = as_basic_type(from.base_type);
	const auto* to_base = as_basic_type(to.base_type);
	return from_base && to_base && can_convert_implicitly(*from_base, *to_base);
}

} // namespace SL
} // namespace GL
} // namespace Qor
