/*
 * Maps bytes to code points and back through a short list of exceptions, scanned linearly, with
 * the identity mapping as fallback.
 */
#include "core/stringcodec/detail/byte_table.h"

namespace Qor {
namespace StringCodec {
namespace Internal {

unichar ByteTable::decode(unsigned char byte) const
{
	for(std::size_t i=0; i<size; ++i)
		if(pairs[i].byte==byte)
			return pairs[i].code;
	return byte;
}

int ByteTable::encode(unichar code, unichar last) const
{
	for(std::size_t i=0; i<size; ++i)
		if(pairs[i].code==code)
			return pairs[i].byte;
	if(code<0 || code>last)
		return -1;
	// With the ISO-8859-15 table, 0xA4 ends here because that byte already means 0x20AC.
	for(std::size_t i=0; i<size; ++i)
		if(pairs[i].byte==code)
			return -1;
	return code;
}

} // namespace Internal
} // namespace StringCodec
} // namespace Qor
