/*
 * Converts Latin-1 by value alone, so encoding can fail, above 0xFF or below zero, but decoding
 * cannot.
 */
#include "core/stringcodec/iso88591.h"

namespace Qor {
namespace StringCodec {

template<>
void StatelessCodec<Iso88591>::Encoder::encode_char(unichar ch, std::string& out)
{
	if(ch>=0 && ch<=0xFF)
		out += static_cast<char>(ch);
	else
		error(ch, out, "ISO-8859-1");
}

template<>
void StatelessCodec<Iso88591>::Encoder::transliterate(unichar, std::string& out)
{
	out += '?';
}

template<>
unichar StatelessCodec<Iso88591>::Decoder::decode_char(const std::string& bytes, std::string::const_iterator& i)
{
	if(i==bytes.end())
		return -1;
	// Without the cast, 0xFF would become -1 where char is signed, the value for no character.
	return static_cast<unsigned char>(*i++);
}

} // namespace StringCodec
} // namespace Qor
