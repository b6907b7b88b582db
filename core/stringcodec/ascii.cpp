/*
 * Fills in the ASCII cases of the stateless codec template: values below 0x80 pass unchanged in
 * both directions, and the rest go to the error handlers of the base classes, which throw, skip or
 * substitute.
 */
#include "core/stringcodec/ascii.h"

namespace Qor {
namespace StringCodec {

template<>
void StatelessCodec<Ascii>::Encoder::encode_char(unichar ch, std::string& out)
{
	if(ch>=0 && ch<0x80)
		out += static_cast<char>(ch);
	else
		error(ch, out, "ASCII");
}

template<>
void StatelessCodec<Ascii>::Encoder::transliterate(unichar ch, std::string& out)
{
	// Latin-1 letters U+00C0 to U+00FF by their base letters; U+00D7 and U+00F7 are x and /.
	static const char* const latin1[64] = {
		"A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
		"D", "N", "O", "O", "O", "O", "O", "x", "O", "U", "U", "U", "U", "Y", "T", "ss",
		"a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
		"d", "n", "o", "o", "o", "o", "o", "/", "o", "u", "u", "u", "u", "y", "t", "y"
	};
	// U+00DF has index 0xDF-0xC0 = 31 and becomes ss; characters outside the table become a
	// question mark.
	if(ch>=0xC0 && ch<=0xFF)
		out += latin1[ch-0xC0];
	else
		out += '?';
}

template<>
unichar StatelessCodec<Ascii>::Decoder::decode_char(const std::string& bytes, std::string::const_iterator& i)
{
	if(i==bytes.end())
		return -1;
	// The start is saved before stepping on, so that the error covers exactly the rejected byte.
	auto begin = i;
	unsigned char byte = *i++;
	if(byte<0x80)
		return byte;
	return error(begin, i, "undefined ASCII character");
}

} // namespace StringCodec
} // namespace Qor
