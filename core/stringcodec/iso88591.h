#ifndef QOR_CORE_STRINGCODEC_ISO88591_H
#define QOR_CORE_STRINGCODEC_ISO88591_H

#include "core/stringcodec/codec.h"

namespace Qor {
namespace StringCodec {

/// ISO-8859-1 (Latin-1): every byte is the code point of the same value.
class Iso88591: public StandardCodec<Iso88591>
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

	explicit Iso88591(ErrorMode mode = DEFAULT): StandardCodec<Iso88591>(mode) { }

	const char* get_name() const override { return "ISO-8859-1"; }
};

} // namespace StringCodec
} // namespace Qor

#endif
