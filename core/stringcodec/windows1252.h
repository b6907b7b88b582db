/*
 * Declares a single-byte codec that passes itself to StatelessCodec, which supplies its encoder
 * and decoder classes.
 */
#ifndef QOR_CORE_STRINGCODEC_WINDOWS1252_H
#define QOR_CORE_STRINGCODEC_WINDOWS1252_H

#include "core/stringcodec/stateless_codec.h"

namespace Qor {
namespace StringCodec {

/// Windows code page 1252: Latin-1 with printable characters in 0x80 to 0x9F.
class Windows1252: public StatelessCodec<Windows1252>
{
public:
	explicit Windows1252(ErrorMode mode = DEFAULT): StatelessCodec<Windows1252>(mode) { }

	const char* get_name() const override { return "Windows-1252"; }
};

// C++ requires an explicit specialization to be declared before a use that would instantiate the
// template, so sources including this header must see these.
template<> void StatelessCodec<Windows1252>::Encoder::encode_char(unichar ch, std::string& out);
template<> void StatelessCodec<Windows1252>::Encoder::transliterate(unichar ch, std::string& out);
template<> unichar StatelessCodec<Windows1252>::Decoder::decode_char(const std::string& bytes, std::string::const_iterator& i);

} // namespace StringCodec
} // namespace Qor

#endif
