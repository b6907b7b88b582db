/*
 * Converts between code points and UTF-8 sequences. The encoder picks the shortest form by value;
 * the decoder takes the length from the lead byte, gathers the trail bytes and only then judges
 * the value. Both apply the same is_encodable test.
 */
#include "core/stringcodec/detail/code_point.h"
#include "core/stringcodec/utf8.h"

namespace Qor {
namespace StringCodec {

template<>
void StatelessCodec<Utf8>::Encoder::encode_char(unichar ch, std::string& out)
{
	std::uint32_t c = static_cast<std::uint32_t>(ch);
	if(!Internal::is_encodable(c))
		return error(ch, out, "UTF-8");

	if(c<0x80)
		out += static_cast<char>(c);
	else if(c<0x800)
	{
		out += static_cast<char>(0xC0|(c>>6));
		out += static_cast<char>(0x80|(c&0x3F));
	}
	else if(c<0x10000)
	{
		out += static_cast<char>(0xE0|(c>>12));
		out += static_cast<char>(0x80|((c>>6)&0x3F));
		out += static_cast<char>(0x80|(c&0x3F));
	}
	else
	{
		out += static_cast<char>(0xF0|(c>>18));
		out += static_cast<char>(0x80|((c>>12)&0x3F));
		out += static_cast<char>(0x80|((c>>6)&0x3F));
		out += static_cast<char>(0x80|(c&0x3F));
	}
}

template<>
void StatelessCodec<Utf8>::Encoder::transliterate(unichar, std::string& out)
{
	out += "\xEF\xBF\xBD";
}

template<>
unichar StatelessCodec<Utf8>::Decoder::decode_char(const std::string& bytes, std::string::const_iterator& i)
{
	if(i==bytes.end())
		return -1;

	auto begin = i;
	unsigned char lead = *i++;
	if(lead<0x80)
		return lead;
	if(lead<0xC0)
		return error(begin, i, "stray UTF-8 head byte");

	unsigned length = 0;
	// 0xE2 has three leading ones, so length is 3. For 0xFF the mask runs down to zero, which ends
	// the loop at 8.
	for(unsigned mask=0x80; (lead&mask); mask>>=1)
		++length;

	// Seven- and eight-byte forms carry up to 42 bits; 32 would overflow before they are refused.
	std::int64_t value = lead&(0x7F>>length);
	for(unsigned n=1; n<length; ++n)
	{
		// The byte that breaks the sequence is not consumed, so it can start the next character.
		if(i==bytes.end() || (static_cast<unsigned char>(*i)&0xC0)!=0x80)
			return error(begin, i, "incomplete UTF-8 character");
		value = (value<<6) | (static_cast<unsigned char>(*i++)&0x3F);
	}

	// For three bytes the shift is 11, refusing values below 0x800. For two bytes it is 6, which
	// lets 0x40 to 0x7F pass, hence the separate test against 0x80.
	if(value<0x80 || (value>>(5*length-4))==0 || length==8)
		return error(begin, i, "denormalized UTF-8 sequence");
	if(!Internal::is_encodable(value))
		return error(begin, i, "undefined UTF-8 character");
	return static_cast<unichar>(value);
}

} // namespace StringCodec
} // namespace Qor
