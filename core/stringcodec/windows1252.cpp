#include "core/stringcodec/detail/byte_table.h"
#include "core/stringcodec/windows1252.h"

namespace Qor {
namespace StringCodec {

namespace {

// 0x81, 0x8D, 0x8F, 0x90 and 0x9D are left undefined by the code page.
const Internal::BytePair high_controls[] = {
	{ 0x20AC, 0x80 }, { 0x201A, 0x82 }, { 0x0192, 0x83 }, { 0x201E, 0x84 }, { 0x2026, 0x85 },
	{ 0x2020, 0x86 }, { 0x2021, 0x87 }, { 0x02C6, 0x88 }, { 0x2030, 0x89 }, { 0x0160, 0x8A },
	{ 0x2039, 0x8B }, { 0x0152, 0x8C }, { 0x017D, 0x8E }, { 0x2018, 0x91 }, { 0x2019, 0x92 },
	{ 0x201C, 0x93 }, { 0x201D, 0x94 }, { 0x2022, 0x95 }, { 0x2013, 0x96 }, { 0x2014, 0x97 },
	{ 0x02DC, 0x98 }, { 0x2122, 0x99 }, { 0x0161, 0x9A }, { 0x203A, 0x9B }, { 0x0153, 0x9C },
	{ 0x017E, 0x9E }, { 0x0178, 0x9F }
};

const Internal::ByteTable windows1252_table(high_controls);

} // namespace

template<>
void StatelessCodec<Windows1252>::Encoder::encode_char(unichar ch, std::string& out)
{
	// The C1 controls have no place: their bytes hold other characters or nothing.
	int byte = (ch>=0x80 && ch<0xA0) ? -1 : windows1252_table.encode(ch, 0xFF);
	if(byte>=0)
		out += static_cast<char>(byte);
	else
		error(ch, out, "Windows-1252");
}

template<>
void StatelessCodec<Windows1252>::Encoder::transliterate(unichar, std::string& out)
{
	out += '?';
}

template<>
unichar StatelessCodec<Windows1252>::Decoder::decode_char(const std::string& bytes, std::string::const_iterator& i)
{
	if(i==bytes.end())
		return -1;
	auto begin = i;
	unsigned char byte = *i++;
	unichar code = windows1252_table.decode(byte);
	if(code>=0x80 && code<0xA0)
		return error(begin, i, "undefined Windows-1252 character");
	return code;
}

} // namespace StringCodec
} // namespace Qor
