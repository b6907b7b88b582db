/*
 * Builds the message texts of the stream exceptions from the mode or the seek request that failed.
 */
#include "core/io/exceptions.h"
#include "core/format.h"

namespace Qor {
namespace IO {

namespace {

const char* access_name(Mode m)
{
	switch(m)
	{
	case READ: return "read";
	case WRITE: return "write";
	case READ_WRITE: return "read-write";
	// The cases match the whole value, so an access combined with other mode bits reads "generic".
	default: return "generic";
	}
}

std::string seek_text(SeekOffset offset, SeekType type)
{
	switch(type)
	{
	case SEEK_FROM_START: return format("%d", offset);
	// The sign is printed for relative seeks: 5 from the current position gives "CUR+5", -5 from
	// the end "END-5".
	case SEEK_FROM_CURRENT: return format("CUR%+d", offset);
	case SEEK_FROM_END: return format("END%+d", offset);
	default: return format("SeekType(%d)", static_cast<int>(type));
	}
}

} // namespace

invalid_access::invalid_access(Mode m):
	std::logic_error(access_name(m))
{ }

bad_seek::bad_seek(SeekOffset offset, SeekType type):
	std::runtime_error(seek_text(offset, type))
{ }

} // namespace IO
} // namespace Qor
