#ifndef QOR_CORE_LEXICAL_CAST_H
#define QOR_CORE_LEXICAL_CAST_H

#include <string>
#include <string_view>
#include "core/format.h"

namespace Qor {

void operator>>(const ConversionBuffer& buf, std::string& value);
void operator>>(const ConversionBuffer& buf, bool& value);
void operator>>(const ConversionBuffer& buf, char& value);
void operator>>(const ConversionBuffer& buf, signed char& value);
void operator>>(const ConversionBuffer& buf, short& value);
void operator>>(const ConversionBuffer& buf, int& value);
void operator>>(const ConversionBuffer& buf, long& value);
void operator>>(const ConversionBuffer& buf, long long& value);
void operator>>(const ConversionBuffer& buf, unsigned char& value);
void operator>>(const ConversionBuffer& buf, unsigned short& value);
void operator>>(const ConversionBuffer& buf, unsigned int& value);
void operator>>(const ConversionBuffer& buf, unsigned long& value);
void operator>>(const ConversionBuffer& buf, unsigned long long& value);
void operator>>(const ConversionBuffer& buf, float& value);
void operator>>(const ConversionBuffer& buf, double& value);
void operator>>(const ConversionBuffer& buf, long double& value);

/** Reads a double as operator>> does, for a plain decimal with an optional sign and point and at
most 19 significant digits, which needs no conversion buffer: what data files mostly hold.  False,
with value unchanged, for any other text and where the result would need the slower steps; the full
conversion then reads or refuses the text. */
bool read_short_decimal(std::string_view text, double& value);

/// Converts text to a value (T other than std::string) or a value to text (T = std::string);
/// the default spec gives decimal integers and general notation with precision 6.
template<typename T, typename V>
T lexical_cast(const V& value, const FormatSpec& spec = FormatSpec())
{
	if constexpr(std::is_same_v<T, std::string>)
	{
		ConversionBuffer buf(spec);
		buf<<value;
		return buf.get();
	}
	else
	{
		static_assert(std::is_convertible_v<const V&, std::string>, "lexical_cast reads values from text");
		ConversionBuffer buf(std::string(value), spec);
		T result;
		buf>>result;
		return result;
	}
}

} // namespace Qor

#endif
