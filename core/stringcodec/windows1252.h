#ifndef QOR_CORE_STRINGCODEC_WINDOWS1252_H
#define QOR_CORE_STRINGCODEC_WINDOWS1252_H

#include "core/stringcodec/codec.h"

namespace Qor {
namespace StringCodec {

/// Windows code page 1252: Latin-1 with printable characters in 0x80 to 0x9F.
class Windows1252: public StandardCodec<Windows1252>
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

	explicit Windows1252(ErrorMode mode = DEFAULT): StandardCodec<Windows1252>(mode) { }

	const char* get_name() const override { return "Windows-1252"; }
};

} // namespace StringCodec
} // namespace Qor

#endif
