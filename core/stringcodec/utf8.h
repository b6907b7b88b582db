#ifndef QOR_CORE_STRINGCODEC_UTF8_H
#define QOR_CORE_STRINGCODEC_UTF8_H

#include "core/stringcodec/codec.h"

namespace Qor {
namespace StringCodec {

/// UTF-8, one to four bytes per code point; overlong forms and noncharacters are refused.
class Utf8: public StandardCodec<Utf8>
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

	explicit Utf8(ErrorMode mode = DEFAULT): StandardCodec<Utf8>(mode) { }

	const char* get_name() const override { return "UTF-8"; }
};

} // namespace StringCodec
} // namespace Qor

#endif
