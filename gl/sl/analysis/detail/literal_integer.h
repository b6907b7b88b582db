#ifndef QOR_GL_SL_ANALYSIS_DETAIL_LITERAL_INTEGER_H
#define QOR_GL_SL_ANALYSIS_DETAIL_LITERAL_INTEGER_H

#include <cstdint>
#include <limits>
#include "gl/sl/syntax.h"

namespace Qor {
namespace GL {
namespace SL {
namespace Detail {

/** The value of an int or uint literal; false for any other expression. */
inline bool get_literal_integer(const Expression* expr, std::int64_t& value)
{
	const Literal* literal = dynamic_cast<const Literal*>(expr);
	if(!literal)
		return false;
	if(literal->value.check_type<int>())
		value = literal->value.value<int>();
	else if(literal->value.check_type<unsigned>())
		value = literal->value.value<unsigned>();
	else
		return false;
	return true;
}

/** a times b, held to the range of T. */
template<typename T>
T saturating_multiply(std::int64_t a, std::int64_t b)
{
	constexpr std::int64_t lo = std::numeric_limits<T>::min();
	constexpr std::int64_t hi = std::numeric_limits<T>::max();
	// Both factors fit in 33 bits, so the product fits in 64.
	a = (a<lo ? lo : a>hi ? hi : a);
	b = (b<lo ? lo : b>hi ? hi : b);
	std::int64_t p = a*b;
	return static_cast<T>(p<lo ? lo : p>hi ? hi : p);
}

} // namespace Detail
} // namespace SL
} // namespace GL
} // namespace Qor

#endif
