/*
 * Opens a path with flags derived from the mode and create options, then adds seeking and syncing
 * to the descriptor operations it inherits. Seeking, syncing and destruction first emit
 * signal_flush_required, so that buffers above write their bytes at the old position while the
 * descriptor is still open.
 */
#include "core/io/file.h"
#include <cerrno>
#include <stdexcept>
#include <fcntl.h>
#include <unistd.h>
#include "core/exceptions.h"
#include "core/format.h"
#include "core/io/exceptions.h"
#include "core/io/handle_ops.h"

namespace Qor {
namespace IO {

File::File(const std::string& path, Mode m, CreateMode create)
{
	if(!(m&READ_WRITE))
		throw std::invalid_argument("File::File mode");
	// EXCLUSIVE needs CREATE and rules out TRUNCATE: 5 is accepted, 4 and 7 throw.
	if(create>7 || ((create&EXCLUSIVE) && (!(create&CREATE) || (create&TRUNCATE))))
		throw std::invalid_argument("File::File create");

	mode = m;

	int flags = 0;
	switch(m&READ_WRITE)
	{
	case READ: flags = O_RDONLY; break;
	case WRITE: flags = O_WRONLY; break;
	default: flags = O_RDWR; break;
	}
	// The default create options include TRUNCATE; ignoring them without WRITE keeps a file opened
	// for reading from being emptied.
	if(m&WRITE)
	{
		if(create&CREATE)
			flags |= O_CREAT;
		if(create&TRUNCATE)
			flags |= O_TRUNC;
		if(create&EXCLUSIVE)
			flags |= O_EXCL;
	}
	if(m&APPEND)
		flags |= O_APPEND;
	if(m&NON_BLOCKING)
		flags |= O_NONBLOCK;
	if(!(m&INHERITABLE))
		flags |= O_CLOEXEC;

	*handle = ::open(path.c_str(), flags, 0666);
	if(!handle)
	{
		// Saved at once, since later calls may change errno.
		int err = errno;
		if(err==ENOENT)
			throw file_not_found(path);
		if(err==EEXIST)
			throw file_already_exists(path);
		throw system_error(format("open(%s)", path), err);
	}
}

File::~File()
{
	// A layer above that fails to write out (disk full) must not make the destructor throw.
	try
	{
		signal_flush_required.emit();
	}
	catch(...)
	{ }
	sys_close(handle);
}

std::size_t File::do_write(const char* buf, std::size_t size)
{
	check_access(WRITE);
	return (size ? DescriptorStream::do_write(buf, size) : 0);
}

std::size_t File::do_read(char* buf, std::size_t size)
{
	check_access(READ);
	// A read of 0 bytes returns 0, which the inherited do_read would take for the end of the file.
	return (size ? DescriptorStream::do_read(buf, size) : 0);
}

SeekOffset File::seek(SeekOffset offset, SeekType type)
{
	signal_flush_required.emit();
	SeekOffset ret = sys_seek(handle, offset, type);
	set_eof_flag(false);
	return ret;
}

SeekOffset File::tell() const
{
	// This is the descriptor's position; bytes held by a buffer above are not accounted for.
	return sys_seek(handle, 0, SEEK_FROM_CURRENT);
}

int File::sync()
{
	signal_flush_required.emit();
	return fsync(*handle);
}

} // namespace IO
} // namespace Qor
