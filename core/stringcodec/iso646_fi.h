#ifndef QOR_CORE_STRINGCODEC_ISO646_FI_H
#define QOR_CORE_STRINGCODEC_ISO646_FI_H

#include "core/stringcodec/codec.h"

namespace Qor {
namespace StringCodec {

/// The Finnish and Swedish national variant of ISO 646: ASCII with nine letters in place of brackets and the like.
class Iso646Fi: public StandardCodec<Iso646Fi>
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

	explicit Iso646Fi(ErrorMode mode = DEFAULT): StandardCodec<Iso646Fi>(mode) { }

	const char* get_name() const override { return "ISO-646-FI"; }
};

} // namespace StringCodec
} // namespace Qor

#endif
