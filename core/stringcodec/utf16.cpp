/*
 * Encodes and decodes UTF-16 in a byte order that is given or, when decoding, learned from the
 * text. On the encoding side everything goes through write_unit, which alone arranges the bytes,
 * and the mark is written once, before an encoder's first output. A decoder with order 0 settles
 * on an order at the first complete unit and keeps it for later calls.
 */
#include <stdexcept>
#include <utility>
#include "core/stringcodec/detail/code_point.h"
#include "core/stringcodec/utf16.h"

namespace Qor {
namespace StringCodec {

namespace {

const int UNKNOWN_ORDER = 0;
const int BIG_ENDIAN_ORDER = 1;
const int LITTLE_ENDIAN_ORDER = 2;

// Returns the order so that constructors can check it inside their initializer lists.
int check_order(int order, const char* where)
{
	if(order<UNKNOWN_ORDER || order>LITTLE_ENDIAN_ORDER)
		throw std::invalid_argument(where);
	return order;
}

} // namespace

Utf16::Encoder::Encoder(ErrorMode mode, int order):
	Codec::Encoder(mode),
	byte_order(check_order(order, "Utf16::Encoder::Encoder")==UNKNOWN_ORDER ? BIG_ENDIAN_ORDER : order)
{ }

void Utf16::Encoder::encode_char(unichar ch, std::string& out)
{
	std::uint32_t c = static_cast<std::uint32_t>(ch);
	if(!Internal::is_encodable(c))
		return error(ch, out, byte_order==LITTLE_ENDIAN_ORDER ? "UTF-16-LE" : "UTF-16-BE");

	// Comes after the check, so a refused character leaves the mark pending for whatever is
	// written next.
	write_mark(out);
	if(c<0x10000)
		write_unit(c, out);
	else
	{
		// U+1F600 gives 0xD83D 0xDE00: 0xF600>>10 is 0x3D, and the low ten bits are 0x200.
		write_unit(0xD800+((c-0x10000)>>10), out);
		write_unit(0xDC00+(c&0x3FF), out);
	}
}

void Utf16::Encoder::transliterate(unichar, std::string& out)
{
	// Without the mark first, a text that begins with a stand-in would not say its byte order.
	write_mark(out);
	write_unit(0xFFFD, out);
}

void Utf16::Encoder::write_mark(std::string& out)
{
	if(mark_pending)
	{
		write_unit(0xFEFF, out);
		mark_pending = false;
	}
}

void Utf16::Encoder::write_unit(unsigned unit, std::string& out) const
{
	char high = static_cast<char>(unit>>8);
	char low = static_cast<char>(unit&0xFF);
	if(byte_order==LITTLE_ENDIAN_ORDER)
		std::swap(high, low);
	out += high;
	out += low;
}

Utf16::Decoder::Decoder(ErrorMode mode, int order):
	Codec::Decoder(mode),
	byte_order(check_order(order, "Utf16::Decoder::Decoder"))
{ }

unsigned Utf16::Decoder::read_unit(std::string::const_iterator i) const
{
	unsigned first = static_cast<unsigned char>(i[0]);
	unsigned second = static_cast<unsigned char>(i[1]);
	return byte_order==LITTLE_ENDIAN_ORDER ? (second<<8 | first) : (first<<8 | second);
}

unichar Utf16::Decoder::decode_char(const std::string& bytes, std::string::const_iterator& i)
{
	if(i==bytes.end())
		return -1;
	if(bytes.end()-i<2)
	{
		auto begin = i++;
		return error(begin, i, "incomplete UTF-16 character");
	}

	unsigned unit = read_unit(i);
	if(byte_order==UNKNOWN_ORDER)
	{
		// read_unit treats an unknown order as big-endian, so the bytes FF FE arrive as 0xFFFE and
		// reveal little-endian text.
		if(unit==0xFFFE || unit==0xFEFF)
		{
			byte_order = (unit==0xFFFE ? LITTLE_ENDIAN_ORDER : BIG_ENDIAN_ORDER);
			i += 2;
			// Recurses one level at most, because the order is now known. A text holding just a
			// mark yields -1.
			return decode_char(bytes, i);
		}
		byte_order = BIG_ENDIAN_ORDER;
	}

	auto begin = i;
	i += 2;
	if(unit<0xD800 || unit>0xDFFF)
		return unit;
	if(unit>=0xDC00)
		return error(begin, i, "stray UTF-16 trail surrogate");
	// The second unit is consumed only if it is a trail surrogate; otherwise it stays to be
	// decoded by itself.
	if(bytes.end()-i>=2)
	{
		unsigned trail = read_unit(i);
		if(trail>=0xDC00 && trail<=0xDFFF)
		{
			i += 2;
			// For 0xD83D 0xDE00 the mask leaves 0xF400, the trail adds 0x200, and the final sum is
			// 0x1F600.
			return (((unit<<10)&0xFFFFF) | (trail&0x3FF))+0x10000;
		}
	}
	return error(begin, i, "incomplete UTF-16 surrogate pair");
}

Utf16::Utf16(ErrorMode mode, int order):
	StandardCodec<Utf16>(mode),
	byte_order(check_order(order, "Utf16::Utf16"))
{ }

const char* Utf16::get_name() const
{
	static const char* const names[] = { "UTF-16", "UTF-16-BE", "UTF-16-LE" };
	// The constructor's check keeps this index in range.
	return names[byte_order];
}

Codec::Encoder* Utf16::create_encoder(ErrorMode mode) const
{
	return new Encoder(get_effective_mode(mode), byte_order);
}

Codec::Decoder* Utf16::create_decoder(ErrorMode mode) const
{
	return new Decoder(get_effective_mode(mode), byte_order);
}

} // namespace StringCodec
} // namespace Qor
