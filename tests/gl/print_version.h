#ifndef QOR_TESTS_GL_PRINT_VERSION_H
#define QOR_TESTS_GL_PRINT_VERSION_H

#include <ostream>
#include "gl/version.h"

namespace Qor {
namespace GL {

// For test failure messages.
inline void PrintTo(const Version &v, std::ostream *os)
{
	*os << v.major << '.' << v.minor;
}

} // namespace GL
} // namespace Qor

#endif
