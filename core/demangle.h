#ifndef QOR_CORE_DEMANGLE_H
#define QOR_CORE_DEMANGLE_H

#include <string>

namespace Qor {
namespace Debug {

/// Readable form of a mangled type or symbol name; the input unchanged when demangling fails.
std::string demangle(const std::string& name);

} // namespace Debug
} // namespace Qor

#endif
