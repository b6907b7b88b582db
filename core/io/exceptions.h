#ifndef QOR_CORE_IO_EXCEPTIONS_H
#define QOR_CORE_IO_EXCEPTIONS_H

#include <stdexcept>
#include <string>
#include "core/io/mode.h"

namespace Qor {
namespace IO {

/// A transfer the stream's mode does not grant; the text names the missing access.
class invalid_access: public std::logic_error
{
public:
	explicit invalid_access(Mode m);
};

/// A seek that would leave the stream.
class bad_seek: public std::runtime_error
{
public:
	bad_seek(SeekOffset offset, SeekType type);
};

class file_not_found: public std::runtime_error
{
public:
	explicit file_not_found(const std::string& path): std::runtime_error(path) { }
};

class file_already_exists: public std::runtime_error
{
public:
	explicit file_already_exists(const std::string& path): std::runtime_error(path) { }
};

} // namespace IO
} // namespace Qor

#endif
