#ifndef QOR_CORE_STRINGCODEC_ASCII_H
#define QOR_CORE_STRINGCODEC_ASCII_H

#include "core/stringcodec/codec.h"

namespace Qor {
namespace StringCodec {

/// US-ASCII, seven bits per character; transliteration spells Latin-1 letters in ASCII.
class Ascii: public StandardCodec<Ascii>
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

	explicit Ascii(ErrorMode mode = DEFAULT): StandardCodec<Ascii>(mode) { }

	const char* get_name() const override { return "ASCII"; }
};

} // namespace StringCodec
} // namespace Qor

#endif
