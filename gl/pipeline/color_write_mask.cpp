/*
 * Converts channel masks to and from names joined with underscores. Reading ORs the pieces
 * together, and writing walks the channel table, whose order fixes the order of the output.
 */
#include "gl/pipeline/color_write_mask.h"
#include "core/format.h"
#include "core/string_utils.h"

namespace Qor {
namespace GL {

namespace {

struct Channel
{
	ColorWriteMask bit;
	const char* name;
};

const Channel channels[] =
{
	{ ColorWriteMask::RED, "RED" },
	{ ColorWriteMask::GREEN, "GREEN" },
	{ ColorWriteMask::BLUE, "BLUE" },
	{ ColorWriteMask::ALPHA, "ALPHA" }
};

// Takes the whole text as well, so that the error shows the full input and not just the bad piece.
ColorWriteMask read_piece(const std::string& piece, const std::string& text)
{
	if(piece=="ALL")
		return ColorWriteMask::ALL;
	for(const Channel& c: channels)
		if(piece==c.name)
			return c.bit;
	throw lexical_error(format("conversion of '%s' to ColorWriteMask", shorten_word(text)));
}

} // namespace

void operator>>(const ConversionBuffer& buf, ColorWriteMask& value)
{
	const std::string& text = buf.get();
	ColorWriteMask result = ColorWriteMask::NONE;
	std::string::size_type start = 0;
	// "RED_ALPHA" gives 1|8 = 9. Empty text gives NONE, which is also how NONE is written.
	while(start<=text.size())
	{
		std::string::size_type end = text.find('_', start);
		if(end==std::string::npos)
			end = text.size();
		// Empty pieces, as in "RED__BLUE", are skipped.
		if(end>start)
			result |= read_piece(text.substr(start, end-start), text);
		start = end+1;
	}
	// Assigned last, so a throw leaves value untouched.
	value = result;
}

void operator<<(ConversionBuffer& buf, ColorWriteMask value)
{
	unsigned bits = static_cast<unsigned>(value);
	if(bits>15)
		return buf.set_result(format("ColorWriteMask(%#x)", bits));
	if(value==ColorWriteMask::ALL)
		return buf.set_result("ALL");
	std::string text;
	for(const Channel& c: channels)
		if(has_any(value, c.bit))
		{
			if(!text.empty())
				text += '_';
			text += c.name;
		}
	buf.set_result(std::move(text));
}

} // namespace GL
} // namespace Qor
