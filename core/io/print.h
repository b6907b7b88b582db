#ifndef QOR_CORE_IO_PRINT_H
#define QOR_CORE_IO_PRINT_H

#include <string>
#include "core/format.h"
#include "core/io/base.h"

namespace Qor {
namespace IO {

/// Formats like Qor::format and writes the whole text with one write.
template<typename... Args>
void print(Base& out, const std::string& format_text, const Args&... args)
{
	out.write(format(format_text, args...));
}

} // namespace IO
} // namespace Qor

#endif
