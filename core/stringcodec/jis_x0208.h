#ifndef QOR_CORE_STRINGCODEC_JIS_X0208_H
#define QOR_CORE_STRINGCODEC_JIS_X0208_H

#include "core/stringcodec/codec.h"

namespace Qor {
namespace StringCodec {

/// JIS X 0208: two bytes 0x21 to 0x7E per character, row (ku) and cell (ten) plus 0x20.
class JisX0208: public StandardCodec<JisX0208>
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

	explicit JisX0208(ErrorMode mode = DEFAULT): StandardCodec<JisX0208>(mode) { }

	const char* get_name() const override { return "JIS X 0208"; }
};

} // namespace StringCodec
} // namespace Qor

#endif
