#ifndef QOR_CORE_STRINGCODEC_UTF8_H
#define QOR_CORE_STRINGCODEC_UTF8_H

#include "core/stringcodec/stateless_codec.h"

namespace Qor {
namespace StringCodec {

/// UTF-8, one to four bytes per code point; overlong forms and noncharacters are refused.
class Utf8: public StatelessCodec<Utf8>
{
public:
	explicit Utf8(ErrorMode mode = DEFAULT): StatelessCodec<Utf8>(mode) { }

	const char* get_name() const override { return "UTF-8"; }
};

template<> void StatelessCodec<Utf8>::Encoder::encode_char(unichar ch, std::string& out);
template<> void StatelessCodec<Utf8>::Encoder::transliterate(unichar ch, std::string& out);
template<> unichar StatelessCodec<Utf8>::Decoder::decode_char(const std::string& bytes, std::string::const_iterator& i);

} // namespace StringCodec
} // namespace Qor

#endif
