#ifndef QOR_CORE_IO_HANDLE_OPS_H
#define QOR_CORE_IO_HANDLE_OPS_H

#include <cstddef>
#include "core/io/handle.h"
#include "core/io/mode.h"

namespace Qor {
namespace IO {

/// read(2); a would-block read gives 0, other failures throw system_error "read".
std::size_t sys_read(const Handle& handle, char* buf, std::size_t size);

/// write(2); a would-block write gives 0, other failures throw system_error "write".
std::size_t sys_write(const Handle& handle, const char* buf, std::size_t size);

/// lseek64; EINVAL is bad_seek, other failures system_error "lseek64".
SeekOffset sys_seek(const Handle& handle, SeekOffset offset, SeekType type);

/// Closes a valid handle and sets it to -1.
void sys_close(Handle& handle);

void sys_set_blocking(const Handle& handle, bool block);
void sys_set_inherit(const Handle& handle, bool inherit);

} // namespace IO
} // namespace Qor

#endif
