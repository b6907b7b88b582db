#ifndef QOR_CORE_STRINGCODEC_JIS_X0201_H
#define QOR_CORE_STRINGCODEC_JIS_X0201_H

#include "core/stringcodec/codec.h"

namespace Qor {
namespace StringCodec {

/// JIS X 0201: Roman letters with yen sign and overline, and half-width katakana in 0xA1 to 0xDF.
class JisX0201: public StandardCodec<JisX0201>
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

	explicit JisX0201(ErrorMode mode = DEFAULT): StandardCodec<JisX0201>(mode) { }

	const char* get_name() const override { return "JIS X 0201"; }
};

} // namespace StringCodec
} // namespace Qor

#endif
