#ifndef QOR_CORE_STRINGCODEC_ISO885915_H
#define QOR_CORE_STRINGCODEC_ISO885915_H

#include "core/stringcodec/stateless_codec.h"

namespace Qor {
namespace StringCodec {

/// ISO-8859-15 (Latin-9): Latin-1 with eight places changed, the euro sign among them.
class Iso885915: public StatelessCodec<Iso885915>
{
public:
	explicit Iso885915(ErrorMode mode = DEFAULT): StatelessCodec<Iso885915>(mode) { }

	const char* get_name() const override { return "ISO-8859-15"; }
};

template<> void StatelessCodec<Iso885915>::Encoder::encode_char(unichar ch, std::string& out);
template<> void StatelessCodec<Iso885915>::Encoder::transliterate(unichar ch, std::string& out);
template<> unichar StatelessCodec<Iso885915>::Decoder::decode_char(const std::string& bytes, std::string::const_iterator& i);

} // namespace StringCodec
} // namespace Qor

#endif
