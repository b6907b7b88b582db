#ifndef QOR_CORE_STRINGCODEC_JIS_X0201_H
#define QOR_CORE_STRINGCODEC_JIS_X0201_H

#include "core/stringcodec/stateless_codec.h"

namespace Qor {
namespace StringCodec {

/// JIS X 0201: Roman letters with yen sign and overline, and half-width katakana in 0xA1 to 0xDF.
class JisX0201: public StatelessCodec<JisX0201>
{
public:
	explicit JisX0201(ErrorMode mode = DEFAULT): StatelessCodec<JisX0201>(mode) { }

	const char* get_name() const override { return "JIS X 0201"; }
};

template<> void StatelessCodec<JisX0201>::Encoder::encode_char(unichar ch, std::string& out);
template<> void StatelessCodec<JisX0201>::Encoder::transliterate(unichar ch, std::string& out);
template<> unichar StatelessCodec<JisX0201>::Decoder::decode_char(const std::string& bytes, std::string::const_iterator& i);

} // namespace StringCodec
} // namespace Qor

#endif
