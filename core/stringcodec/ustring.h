#ifndef QOR_CORE_STRINGCODEC_USTRING_H
#define QOR_CORE_STRINGCODEC_USTRING_H

#include <cstdint>
#include <string>

namespace Qor {
namespace StringCodec {

/// A Unicode code point; -1 stands for no character.
typedef std::int32_t unichar;

/// A string of code points.
typedef std::basic_string<unichar> ustring;

} // namespace StringCodec
} // namespace Qor

#endif
