#ifndef QOR_GL_DETAIL_NAME_TABLE_H
#define QOR_GL_DETAIL_NAME_TABLE_H

#include <cstddef>
#include <string>
#include "core/format.h"
#include "core/string_utils.h"

namespace Qor {
namespace GL {
namespace Internal {

/// One row of an enumeration's text names.
template<typename E>
struct Name
{
	E value;
	const char* name;
};

/// Exact, case-sensitive lookup of the buffer's text; lexical_error names the type otherwise.
template<typename E, std::size_t N>
void read_name(const ConversionBuffer& buf, E& value, const Name<E> (&names)[N], const char* type_name)
{
	const std::string& text = buf.get();
	for(const Name<E>& n: names)
		if(text==n.name)
		{
			value = n.value;
			return;
		}
	throw lexical_error(format("conversion of '%s' to %s", shorten_word(text), type_name));
}

/// The value's name, or the type name with the value in hexadecimal for a value without one.
template<typename E, std::size_t N>
void write_name(ConversionBuffer& buf, E value, const Name<E> (&names)[N], const char* type_name)
{
	for(const Name<E>& n: names)
		if(value==n.value)
			return buf.set_result(n.name);
	buf.set_result(format("%s(%#x)", type_name, static_cast<unsigned>(value)));
}

} // namespace Internal
} // namespace GL
} // namespace Qor

#endif
