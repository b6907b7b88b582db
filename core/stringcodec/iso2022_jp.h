#ifndef QOR_CORE_STRINGCODEC_ISO2022_JP_H
#define QOR_CORE_STRINGCODEC_ISO2022_JP_H

#include <memory>
#include "core/stringcodec/codec.h"

namespace Qor {
namespace StringCodec {

/** ISO-2022-JP: seven-bit text that switches by escape sequences between ASCII (0), JIS X 0201
Roman (1) and JIS X 0208 (2). */
class Iso2022Jp: public StandardCodec<Iso2022Jp>
{
public:
	class Encoder: public Codec::Encoder
	{
	private:
		int mode = 0;

	public:
		explicit Encoder(ErrorMode err = DEFAULT): Codec::Encoder(err) { }

		void encode_char(unichar ch, std::string& out) override;
		/// Returns to ASCII.
		void sync(std::string& out) override;
		void reset() override;
		void transliterate(unichar ch, std::string& out) override;

		/// Writes the escape sequence of a character set (0, 1 or 2) and records it.
		void switch_mode(int new_mode, std::string& out);
	};

	class Decoder: public Codec::Decoder
	{
	private:
		int mode = 0;
		std::unique_ptr<Codec::Decoder> sub_decoder;

	public:
		explicit Decoder(ErrorMode err = DEFAULT);
		~Decoder() override;

		unichar decode_char(const std::string& bytes, std::string::const_iterator& i) override;
		/// Returns to ASCII.
		void reset() override;

	private:
		void switch_mode(int new_mode);
	};

	explicit Iso2022Jp(ErrorMode mode = DEFAULT): StandardCodec<Iso2022Jp>(mode) { }

	const char* get_name() const override { return "ISO-2022-JP"; }
};

} // namespace StringCodec
} // namespace Qor

#endif
