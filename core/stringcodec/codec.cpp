/*
 * Supplies what codecs share: the loops from single characters to whole texts, the error policy
 * and a validity test. A concrete encoder or decoder provides the one-character step and calls
 * error when it fails; the mode then decides between throwing, dropping and substituting. Mode
 * DEFAULT becomes THROW on construction, so the handlers need not deal with it.
 */
#include <memory>
#include "core/stringcodec/codec.h"

namespace Qor {
namespace StringCodec {

namespace {

ErrorMode resolve(ErrorMode mode)
{
	return mode==DEFAULT ? THROW : mode;
}

} // namespace

Codec::Encoder::Encoder(ErrorMode mode):
	err_mode(resolve(mode))
{ }

void Codec::Encoder::encode(const ustring& text, std::string& out)
{
	for(unichar ch: text)
		encode_char(ch, out);
}

void Codec::Encoder::sync(std::string&)
{ }

void Codec::Encoder::reset()
{ }

std::string Codec::Encoder::encode(const ustring& text)
{
	std::string out;
	encode(text, out);
	// Ends the text in the initial state; the overload that appends leaves this to its caller, so
	// a text can be encoded in pieces.
	sync(out);
	return out;
}

void Codec::Encoder::error(unichar ch, std::string& out, const std::string& detail)
{
	if(err_mode==TRANSLITERATE)
		transliterate(ch, out);
	else if(err_mode!=IGNORE)
		throw invalid_character(ch, detail);
}

Codec::Decoder::Decoder(ErrorMode mode):
	err_mode(resolve(mode))
{ }

void Codec::Decoder::decode(const std::string& bytes, ustring& text)
{
	for(auto i=bytes.begin(); i!=bytes.end(); )
	{
		unichar ch = decode_char(bytes, i);
		// -1 stands for no character, as for ignored bytes; the loop relies on decode_char moving
		// i.
		if(ch!=-1)
			text += ch;
	}
}

void Codec::Decoder::reset()
{ }

ustring Codec::Decoder::decode(const std::string& bytes)
{
	ustring text;
	decode(bytes, text);
	return text;
}

unichar Codec::Decoder::error(std::string::const_iterator begin, std::string::const_iterator i, const std::string& detail)
{
	if(err_mode==TRANSLITERATE)
		return 0xFFFD;
	if(err_mode==IGNORE)
		return -1;
	throw invalid_sequence(begin, i, detail);
}

ErrorMode Codec::get_effective_mode(ErrorMode mode) const
{
	return resolve(mode==DEFAULT ? err_mode : mode);
}

bool Codec::detect(const std::string& bytes) const
{
	/* A throwing decoder tells rejected bytes apart from the -1 that ends a text on a state change
	(a final escape sequence, a lone byte-order mark). */
	std::unique_ptr<Decoder> decoder(create_decoder(THROW));
	try
	{
		// The decoded characters are dropped, as only a rejection matters; empty input therefore
		// counts as valid.
		for(auto i=bytes.begin(); i!=bytes.end(); )
			decoder->decode_char(bytes, i);
	}
	catch(const invalid_sequence&)
	{
		return false;
	}
	return true;
}

} // namespace StringCodec
} // namespace Qor
