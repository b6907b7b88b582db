/*
 * Converts between code points and single bytes by range tests and one fixed offset, with no
 * table.
 */
#include "core/stringcodec/jis_x0201.h"

namespace Qor {
namespace StringCodec {

template<>
void StatelessCodec<JisX0201>::Encoder::encode_char(unichar ch, std::string& out)
{
	// Backslash and tilde are left out because their bytes hold the yen sign and overline; they
	// fall through to error.
	if(ch>=0 && ch<0x80 && ch!=0x5C && ch!=0x7E)
		out += static_cast<char>(ch);
	else if(ch==0xA5)
		out += '\x5C';
	else if(ch==0x203E)
		out += '\x7E';
	else if(ch>=0xFF61 && ch<=0xFF9F)
		out += static_cast<char>(ch-0xFEC0);
	else
		error(ch, out, "JIS X 0201");
}

template<>
void StatelessCodec<JisX0201>::Encoder::transliterate(unichar, std::string& out)
{
	out += '?';
}

template<>
unichar StatelessCodec<JisX0201>::Decoder::decode_char(const std::string& bytes, std::string::const_iterator& i)
{
	if(i==bytes.end())
		return -1;
	auto begin = i;
	unsigned char byte = *i++;
	if(byte==0x5C)
		return 0xA5;
	if(byte==0x7E)
		return 0x203E;
	if(byte<0x80)
		return byte;
	// 0xA1 becomes 0xFF61 and 0xDF becomes 0xFF9F, undoing the encoder's subtraction.
	if(byte>=0xA1 && byte<=0xDF)
		return byte+0xFEC0;
	return error(begin, i, "undefined JIS X 0201 character");
}

} // namespace StringCodec
} // namespace Qor
