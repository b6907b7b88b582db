#ifndef QOR_CORE_STRINGCODEC_ISO88591_H
#define QOR_CORE_STRINGCODEC_ISO88591_H

#include "core/stringcodec/stateless_codec.h"

namespace Qor {
namespace StringCodec {

/// ISO-8859-1 (Latin-1): every byte is the code point of the same value.
class Iso88591: public StatelessCodec<Iso88591>
{
public:
	explicit Iso88591(ErrorMode mode = DEFAULT): StatelessCodec<Iso88591>(mode) { }

	const char* get_name() const override { return "ISO-8859-1"; }
};

template<> void StatelessCodec<Iso88591>::Encoder::encode_char(unichar ch, std::string& out);
template<> void StatelessCodec<Iso88591>::Encoder::transliterate(unichar ch, std::string& out);
template<> unichar StatelessCodec<Iso88591>::Decoder::decode_char(const std::string& bytes, std::string::const_iterator& i);

} // namespace StringCodec
} // namespace Qor

#endif
