/*
 * Converts Latin-9 as Latin-1 plus a table of eight replaced bytes that both directions consult.
 * Each byte decodes to something, so only encoding reports errors.
 */
#include "core/stringcodec/detail/byte_table.h"
#include "core/stringcodec/iso885915.h"

namespace Qor {
namespace StringCodec {

namespace {

const Internal::BytePair changes[] = {
	{ 0x20AC, 0xA4 }, { 0x0160, 0xA6 }, { 0x0161, 0xA8 }, { 0x017D, 0xB4 },
	{ 0x017E, 0xB8 }, { 0x0152, 0xBC }, { 0x0153, 0xBD }, { 0x0178, 0xBE }
};

const Internal::ByteTable iso885915_table(changes);

} // namespace

template<>
void StatelessCodec<Iso885915>::Encoder::encode_char(unichar ch, std::string& out)
{
	// 0x20AC gives 0xA4 and 0xE9 gives itself, but 0xA4 gives -1 because the table displaced it.
	int byte = iso885915_table.encode(ch, 0xFF);
	if(byte>=0)
		out += static_cast<char>(byte);
	else
		error(ch, out, "ISO-8859-15");
}

template<>
void StatelessCodec<Iso885915>::Encoder::transliterate(unichar, std::string& out)
{
	out += '?';
}

template<>
unichar StatelessCodec<Iso885915>::Decoder::decode_char(const std::string& bytes, std::string::const_iterator& i)
{
	if(i==bytes.end())
		return -1;
	// The unsigned char parameter of decode turns a negative char back into 0x80 to 0xFF.
	return iso885915_table.decode(*i++);
}

} // namespace StringCodec
} // namespace Qor
