/*
 * Converts between code points and seven-bit bytes through one nine-entry table that encoder and
 * decoder share, so the two directions stay inverse.
 */
#include "core/stringcodec/detail/byte_table.h"
#include "core/stringcodec/iso646_fi.h"

namespace Qor {
namespace StringCodec {

namespace {

const Internal::BytePair letters[] = {
	{ 0xC4, 0x5B }, { 0xD6, 0x5C }, { 0xC5, 0x5D }, { 0xDC, 0x5E }, { 0xE9, 0x60 },
	{ 0xE4, 0x7B }, { 0xF6, 0x7C }, { 0xE5, 0x7D }, { 0xFC, 0x7E }
};

const Internal::ByteTable iso646_fi_table(letters);

} // namespace

template<>
void StatelessCodec<Iso646Fi>::Encoder::encode_char(unichar ch, std::string& out)
{
	// The limit 0x7F keeps unlisted code points seven-bit. 0xC4 gives 0x5B, while 0x5B itself
	// gives -1.
	int byte = iso646_fi_table.encode(ch, 0x7F);
	if(byte>=0)
		out += static_cast<char>(byte);
	else
		error(ch, out, "ISO-646-FI");
}

template<>
void StatelessCodec<Iso646Fi>::Encoder::transliterate(unichar, std::string& out)
{
	out += '?';
}

template<>
unichar StatelessCodec<Iso646Fi>::Decoder::decode_char(const std::string& bytes, std::string::const_iterator& i)
{
	if(i==bytes.end())
		return -1;
	auto begin = i;
	unsigned char byte = *i++;
	// Tested before the lookup, since decode would pass such a byte through as its own value.
	if(byte>=0x80)
		return error(begin, i, "undefined ISO-646-FI character");
	return iso646_fi_table.decode(byte);
}

} // namespace StringCodec
} // namespace Qor
