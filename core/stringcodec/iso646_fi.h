#ifndef QOR_CORE_STRINGCODEC_ISO646_FI_H
#define QOR_CORE_STRINGCODEC_ISO646_FI_H

#include "core/stringcodec/stateless_codec.h"

namespace Qor {
namespace StringCodec {

/// The Finnish and Swedish national variant of ISO 646: ASCII with nine letters in place of brackets and the like.
class Iso646Fi: public StatelessCodec<Iso646Fi>
{
public:
	explicit Iso646Fi(ErrorMode mode = DEFAULT): StatelessCodec<Iso646Fi>(mode) { }

	const char* get_name() const override { return "ISO-646-FI"; }
};

template<> void StatelessCodec<Iso646Fi>::Encoder::encode_char(unichar ch, std::string& out);
template<> void StatelessCodec<Iso646Fi>::Encoder::transliterate(unichar ch, std::string& out);
template<> unichar StatelessCodec<Iso646Fi>::Decoder::decode_char(const std::string& bytes, std::string::const_iterator& i);

} // namespace StringCodec
} // namespace Qor

#endif
