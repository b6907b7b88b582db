/*
 * Builds the messages of the codec exceptions, copying the offending character or bytes into text
 * at once, so that an exception holds no iterator into the input.
 */
#include "core/stringcodec/codec_error.h"
#include "core/format.h"
#include "core/string_utils.h"

namespace Qor {
namespace StringCodec {

invalid_character::invalid_character(unichar ch, const std::string& detail):
	codec_error(format("U+%04X (%s)", ch, detail))
{ }

namespace {

std::string hex_bytes(std::string::const_iterator begin, std::string::const_iterator end)
{
	std::string result;
	// The space goes only between bytes, so 0xC3 and 0x28 give "C3 28".
	for(auto i=begin; i!=end; ++i)
		append(result, " ", format("%02X", static_cast<unsigned char>(*i)));
	return result;
}

} // namespace

invalid_sequence::invalid_sequence(std::string::const_iterator begin, std::string::const_iterator end, const std::string& detail):
	codec_error(format("%s (%s)", hex_bytes(begin, end), detail))
{ }

} // namespace StringCodec
} // namespace Qor
