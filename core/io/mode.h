#ifndef QOR_CORE_IO_MODE_H
#define QOR_CORE_IO_MODE_H

#include <cstdint>

namespace Qor {
namespace IO {

/// Access bits of a stream; the low two bits are the access, the others matter to descriptors only.
enum Mode: int
{
	M_NONE = 0,
	READ = 1,
	WRITE = 2,
	READ_WRITE = 3,
	APPEND = 4,
	NON_BLOCKING = 8,
	INHERITABLE = 16
};

inline Mode operator|(Mode m, Mode n) { return static_cast<Mode>(static_cast<int>(m)|static_cast<int>(n)); }
inline Mode operator&(Mode m, Mode n) { return static_cast<Mode>(static_cast<int>(m)&static_cast<int>(n)); }
inline Mode operator~(Mode m) { return static_cast<Mode>(~static_cast<int>(m)); }

/// m with the bits set when on is true and cleared otherwise.
inline Mode with_bits(Mode m, Mode bits, bool on) { return on ? m|bits : m&~bits; }

enum SeekType: int
{
	SEEK_FROM_START = 0,
	SEEK_FROM_CURRENT = 1,
	SEEK_FROM_END = 2
};

/// Positions and seek offsets of every stream.
using SeekOffset = std::int64_t;

} // namespace IO
} // namespace Qor

#endif
