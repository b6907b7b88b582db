#ifndef QOR_CORE_STRINGCODEC_CODEC_UTILS_H
#define QOR_CORE_STRINGCODEC_CODEC_UTILS_H

#include <string>
#include "core/stringcodec/codec.h"

namespace Qor {
namespace StringCodec {

/** A codec by name, owned by the caller. Case and punctuation of the name do not matter ("UTF-8",
"utf8"); a suffix ":throw", ":ignore", ":trans" or ":transliterate" sets the error mode, THROW without
one. std::invalid_argument "StringCodec::create_codec" for an unknown name or mode. */
Codec* create_codec(const std::string& name);

/** A guess at the encoding of the bytes among ASCII, UTF-8, ISO-8859-1 and Windows-1252, owned by
the caller; a sequence cut off by the end of the bytes still counts as UTF-8. */
Codec* detect_codec(const std::string& bytes);

} // namespace StringCodec
} // namespace Qor

#endif
