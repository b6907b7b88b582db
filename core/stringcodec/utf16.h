#ifndef QOR_CORE_STRINGCODEC_UTF16_H
#define QOR_CORE_STRINGCODEC_UTF16_H

#include "core/stringcodec/codec.h"

namespace Qor {
namespace StringCodec {

/** UTF-16 in either byte order. Byte order 0 takes it from a byte-order mark when decoding and is
big-endian when encoding; 1 is big-endian, 2 little-endian. Encoders begin with a byte-order mark. */
class Utf16: public StandardCodec<Utf16>
{
public:
	class Encoder: public Codec::Encoder
	{
	private:
		int byte_order;
		bool mark_pending = true;

	public:
		explicit Encoder(ErrorMode mode = DEFAULT, int order = 0);

		void encode_char(unichar ch, std::string& out) override;
		void transliterate(unichar ch, std::string& out) override;

	private:
		void write_mark(std::string& out);
		void write_unit(unsigned unit, std::string& out) const;
	};

	class Decoder: public Codec::Decoder
	{
	private:
		int byte_order;

	public:
		explicit Decoder(ErrorMode mode = DEFAULT, int order = 0);

		unichar decode_char(const std::string& bytes, std::string::const_iterator& i) override;

	private:
		unsigned read_unit(std::string::const_iterator i) const;
	};

private:
	int byte_order;

public:
	/// std::invalid_argument "Utf16::Utf16" for a byte order other than 0, 1 or 2.
	explicit Utf16(ErrorMode mode = DEFAULT, int order = 0);

	const char* get_name() const override;
	Codec::Encoder* create_encoder(ErrorMode mode = DEFAULT) const override;
	Codec::Decoder* create_decoder(ErrorMode mode = DEFAULT) const override;

	int get_byte_order() const { return byte_order; }
};

} // namespace StringCodec
} // namespace Qor

#endif
