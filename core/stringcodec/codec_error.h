#ifndef QOR_CORE_STRINGCODEC_CODEC_ERROR_H
#define QOR_CORE_STRINGCODEC_CODEC_ERROR_H

#include <stdexcept>
#include <string>
#include "core/stringcodec/ustring.h"

namespace Qor {
namespace StringCodec {

/// Base of the errors of encoders and decoders.
class codec_error: public std::runtime_error
{
public:
	explicit codec_error(const std::string& what): std::runtime_error(what) { }
};

/// A character that an encoder cannot represent: "U+%04X (%s)" with the codec's name.
class invalid_character: public codec_error
{
public:
	invalid_character(unichar ch, const std::string& detail);
};

/// Bytes that a decoder rejects: the bytes in hexadecimal, then the problem in parentheses.
class invalid_sequence: public codec_error
{
public:
	invalid_sequence(std::string::const_iterator begin, std::string::const_iterator end, const std::string& detail);
};

} // namespace StringCodec
} // namespace Qor

#endif
