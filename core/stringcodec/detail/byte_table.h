#ifndef QOR_CORE_STRINGCODEC_DETAIL_BYTE_TABLE_H
#define QOR_CORE_STRINGCODEC_DETAIL_BYTE_TABLE_H

#include <cstddef>
#include "core/stringcodec/ustring.h"

namespace Qor {
namespace StringCodec {
namespace Internal {

/// One place where a single-byte code page departs from its base.
struct BytePair
{
	unichar code;
	unsigned char byte;
};

/// A small table of pairs, searched in order.
class ByteTable
{
private:
	const BytePair* pairs;
	std::size_t size;

public:
	template<std::size_t N>
	constexpr ByteTable(const BytePair (&p)[N]): pairs(p), size(N) { }

	/// The code point of a byte in the table, else the byte's own value.
	unichar decode(unsigned char byte) const;
	/** The byte of a code point in the table, else the code point's own value when it is at most last
	and not the byte of a pair (a character the table displaced), else -1. */
	int encode(unichar code, unichar last) const;
};

} // namespace Internal
} // namespace StringCodec
} // namespace Qor

#endif
