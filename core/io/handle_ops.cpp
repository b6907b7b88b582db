/*
 * Wraps the system calls on descriptors and turns their error codes into return values or
 * exceptions. Streams thus see a byte count or a position, and need not look at errno themselves.
 */
#include "core/io/handle_ops.h"
#include <cerrno>
#include <stdexcept>
#include <fcntl.h>
#include <unistd.h>
#include "core/exceptions.h"
#include "core/io/exceptions.h"

namespace Qor {
namespace IO {

std::size_t sys_read(const Handle& handle, char* buf, std::size_t size)
{
	ssize_t ret = ::read(*handle, buf, size);
	if(ret==-1)
	{
		// On a non-blocking descriptor this means no data yet, not a failure.
		if(errno==EAGAIN)
			return 0;
		throw system_error("read", errno);
	}
	return ret;
}

std::size_t sys_write(const Handle& handle, const char* buf, std::size_t size)
{
	ssize_t ret = ::write(*handle, buf, size);
	if(ret==-1)
	{
		if(errno==EAGAIN)
			return 0;
		throw system_error("write", errno);
	}
	// This may be less than size; the caller has to deal with the rest.
	return ret;
}

SeekOffset sys_seek(const Handle& handle, SeekOffset offset, SeekType type)
{
	int whence;
	switch(type)
	{
	case SEEK_FROM_START: whence = SEEK_SET; break;
	case SEEK_FROM_CURRENT: whence = SEEK_CUR; break;
	case SEEK_FROM_END: whence = SEEK_END; break;
	default: throw std::invalid_argument("IO::sys_seek");
	}

	off64_t ret = lseek64(*handle, offset, whence);
	if(ret==-1)
	{
		// lseek64 reports EINVAL for a target before the start of the file, such as offset -1 from
		// the start.
		if(errno==EINVAL)
			throw bad_seek(offset, type);
		throw system_error("lseek64", errno);
	}
	return ret;
}

void sys_close(Handle& handle)
{
	// Since closing resets the handle to -1, a second call does nothing.
	if(!handle)
		return;
	::close(*handle);
	*handle = -1;
}

void sys_set_blocking(const Handle& handle, bool block)
{
	// The flags are read first so that only the one bit changes and others, such as O_APPEND,
	// survive.
	int flags = fcntl(*handle, F_GETFL);
	fcntl(*handle, F_SETFL, block ? (flags&~O_NONBLOCK) : (flags|O_NONBLOCK));
}

void sys_set_inherit(const Handle& handle, bool inherit)
{
	int flags = fcntl(*handle, F_GETFD);
	// The flag means close on exec, so inheriting clears it.
	fcntl(*handle, F_SETFD, inherit ? (flags&~FD_CLOEXEC) : (flags|FD_CLOEXEC));
}

} // namespace IO
} // namespace Qor
