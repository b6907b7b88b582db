#include "core/stringcodec/detail/byte_table.h"

namespace Qor {
namespace StringCodec {
namespace Detail {

unichar ByteTable::find_code(unsigned char byte) const
{
	for(std::size_t i=0; i<size; ++i)
		if(pairs[i].byte==byte)
			return pairs[i].code;
	return -1;
}

int ByteTable::find_byte(unichar code) const
{
	for(std::size_t i=0; i<size; ++i)
		if(pairs[i].code==code)
			return pairs[i].byte;
	return -1;
}

bool ByteTable::is_displaced(unichar code) const
{
	for(std::size_t i=0; i<size; ++i)
		if(pairs[i].byte==code)
			return true;
	return false;
}

} // namespace Detail
} // namespace StringCodec
} // namespace Qor
