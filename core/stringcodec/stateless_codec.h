#ifndef QOR_CORE_STRINGCODEC_STATELESS_CODEC_H
#define QOR_CORE_STRINGCODEC_STATELESS_CODEC_H

#include "core/stringcodec/codec.h"

namespace Qor {
namespace StringCodec {

/** Base of a codec C whose encoder and decoder keep no state between characters. C's source
defines the three coding functions as specializations for C, declared in C's header. */
template<typename C>
class StatelessCodec: public StandardCodec<C>
{
public:
	class Encoder: public Codec::Encoder
	{
	public:
		explicit Encoder(ErrorMode mode = DEFAULT): Codec::Encoder(mode) { }

		void encode_char(unichar ch, std::string& out) override;
		void transliterate(unichar ch, std::string& out) override;
	};

	class Decoder: public Codec::Decoder
	{
	public:
		explicit Decoder(ErrorMode mode = DEFAULT): Codec::Decoder(mode) { }

		unichar decode_char(const std::string& bytes, std::string::const_iterator& i) override;
	};

protected:
	explicit StatelessCodec(ErrorMode mode): StandardCodec<C>(mode) { }
};

} // namespace StringCodec
} // namespace Qor

#endif
