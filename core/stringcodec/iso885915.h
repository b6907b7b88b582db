#ifndef QOR_CORE_STRINGCODEC_ISO885915_H
#define QOR_CORE_STRINGCODEC_ISO885915_H

#include "core/stringcodec/codec.h"

namespace Qor {
namespace StringCodec {

/// ISO-8859-15 (Latin-9): Latin-1 with eight places changed, the euro sign among them.
class Iso885915: public StandardCodec<Iso885915>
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

	explicit Iso885915(ErrorMode mode = DEFAULT): StandardCodec<Iso885915>(mode) { }

	const char* get_name() const override { return "ISO-8859-15"; }
};

} // namespace StringCodec
} // namespace Qor

#endif
