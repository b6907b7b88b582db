#ifndef QOR_CORE_STRINGCODEC_CODEC_H
#define QOR_CORE_STRINGCODEC_CODEC_H

#include <string>
#include "core/stringcodec/codec_error.h"
#include "core/stringcodec/ustring.h"

namespace Qor {
namespace StringCodec {

/// What an encoder or decoder does with a character or bytes it cannot handle.
enum ErrorMode: int
{
	DEFAULT = 0,  ///< take the mode from the codec
	THROW = 1,
	IGNORE = 2,
	TRANSLITERATE = 3
};

/// A character encoding: makes encoders (code points to bytes) and decoders (bytes to code points).
class Codec
{
public:
	class Encoder
	{
	protected:
		ErrorMode err_mode;

		/// DEFAULT becomes THROW.
		explicit Encoder(ErrorMode mode);

	public:
		virtual ~Encoder() = default;

		/// Appends the bytes of one character.
		virtual void encode_char(unichar ch, std::string& out) = 0;
		/// Appends the bytes of every character of the text.
		virtual void encode(const ustring& text, std::string& out);
		/// Appends what returns the encoding to its initial state at the end of a text.
		virtual void sync(std::string& out);
		/// Returns to the initial state without output.
		virtual void reset();
		/// Appends a stand-in for a character the encoding cannot represent.
		virtual void transliterate(unichar ch, std::string& out) = 0;

		/// The whole text, ended in the initial state.
		std::string encode(const ustring& text);

		ErrorMode get_error_mode() const { return err_mode; }

	protected:
		/// Handles a character that cannot be represented; detail is the codec's display name.
		void error(unichar ch, std::string& out, const std::string& detail);
	};

	class Decoder
	{
	protected:
		ErrorMode err_mode;

		/// DEFAULT becomes THROW.
		explicit Decoder(ErrorMode mode);

	public:
		virtual ~Decoder() = default;

		/// Decodes the character at i and moves i past it; -1 at the end.
		virtual unichar decode_char(const std::string& bytes, std::string::const_iterator& i) = 0;
		/// Appends every decoded character of the bytes.
		virtual void decode(const std::string& bytes, ustring& text);
		/// Returns to the initial state.
		virtual void reset();

		ustring decode(const std::string& bytes);

		ErrorMode get_error_mode() const { return err_mode; }

	protected:
		/** Handles the rejected bytes from begin up to i, which is left after them: U+FFFD when
		transliterating, -1 when ignoring, else throws. */
		unichar error(std::string::const_iterator begin, std::string::const_iterator i, const std::string& detail);
	};

protected:
	ErrorMode err_mode;

	explicit Codec(ErrorMode mode): err_mode(mode) { }

	/// The mode for a new encoder or decoder: the given one, else the codec's, else THROW.
	ErrorMode get_effective_mode(ErrorMode mode) const;

public:
	virtual ~Codec() = default;

	/// The display name, such as "UTF-8".
	virtual const char* get_name() const = 0;
	/// A new encoder, owned by the caller.
	virtual Encoder* create_encoder(ErrorMode mode = DEFAULT) const = 0;
	/// A new decoder, owned by the caller.
	virtual Decoder* create_decoder(ErrorMode mode = DEFAULT) const = 0;
	/// Whether the bytes are valid in this encoding.
	virtual bool detect(const std::string& bytes) const;

	ErrorMode get_error_mode() const { return err_mode; }
};

/// Base of a codec class C that has nested C::Encoder and C::Decoder taking an ErrorMode.
template<typename C>
class StandardCodec: public Codec
{
protected:
	explicit StandardCodec(ErrorMode mode): Codec(mode) { }

public:
	Encoder* create_encoder(ErrorMode mode = DEFAULT) const override
	{ return new typename C::Encoder(get_effective_mode(mode)); }

	Decoder* create_decoder(ErrorMode mode = DEFAULT) const override
	{ return new typename C::Decoder(get_effective_mode(mode)); }
};

} // namespace StringCodec
} // namespace Qor

#endif
