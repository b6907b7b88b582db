#ifndef QOR_CORE_IO_SEEKABLE_H
#define QOR_CORE_IO_SEEKABLE_H

#include "core/io/base.h"

namespace Qor {
namespace IO {

/// A stream with a position.
class Seekable: public Base
{
protected:
	Seekable() = default;

public:
	/// Moves the position; returns the new position counted from the start.
	virtual SeekOffset seek(SeekOffset offset, SeekType type) = 0;

	virtual SeekOffset tell() const = 0;
};

} // namespace IO
} // namespace Qor

#endif
