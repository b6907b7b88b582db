#ifndef QOR_CORE_STRINGCODEC_ASCII_H
#define QOR_CORE_STRINGCODEC_ASCII_H

#include "core/stringcodec/stateless_codec.h"

namespace Qor {
namespace StringCodec {

/// US-ASCII, seven bits per character; transliteration spells Latin-1 letters in ASCII.
class Ascii: public StatelessCodec<Ascii>
{
public:
	explicit Ascii(ErrorMode mode = DEFAULT): StatelessCodec<Ascii>(mode) { }

	const char* get_name() const override { return "ASCII"; }
};

template<> void StatelessCodec<Ascii>::Encoder::encode_char(unichar ch, std::string& out);
template<> void StatelessCodec<Ascii>::Encoder::transliterate(unichar ch, std::string& out);
template<> unichar StatelessCodec<Ascii>::Decoder::decode_char(const std::string& bytes, std::string::const_iterator& i);

} // namespace StringCodec
} // namespace Qor

#endif
