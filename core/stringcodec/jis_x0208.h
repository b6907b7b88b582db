#ifndef QOR_CORE_STRINGCODEC_JIS_X0208_H
#define QOR_CORE_STRINGCODEC_JIS_X0208_H

#include "core/stringcodec/stateless_codec.h"

namespace Qor {
namespace StringCodec {

/// JIS X 0208: two bytes 0x21 to 0x7E per character, row (ku) and cell (ten) plus 0x20.
class JisX0208: public StatelessCodec<JisX0208>
{
public:
	explicit JisX0208(ErrorMode mode = DEFAULT): StatelessCodec<JisX0208>(mode) { }

	const char* get_name() const override { return "JIS X 0208"; }
};

template<> void StatelessCodec<JisX0208>::Encoder::encode_char(unichar ch, std::string& out);
template<> void StatelessCodec<JisX0208>::Encoder::transliterate(unichar ch, std::string& out);
template<> unichar StatelessCodec<JisX0208>::Decoder::decode_char(const std::string& bytes, std::string::const_iterator& i);

} // namespace StringCodec
} // namespace Qor

#endif
