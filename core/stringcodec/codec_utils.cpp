/*
 * Chooses a codec object, either from a name with an optional error mode or by looking at sample
 * bytes. Names are reduced to a plain key and compared with a fixed list; bytes are scanned once
 * while flags rule encodings out. Both ways return a new object that the caller must delete.
 */
#include <stdexcept>
#include "core/stringcodec/ascii.h"
#include "core/stringcodec/codec_utils.h"
#include "core/stringcodec/iso2022_jp.h"
#include "core/stringcodec/iso646_fi.h"
#include "core/stringcodec/iso88591.h"
#include "core/stringcodec/iso885915.h"
#include "core/stringcodec/jis_x0201.h"
#include "core/stringcodec/jis_x0208.h"
#include "core/stringcodec/utf16.h"
#include "core/stringcodec/utf8.h"
#include "core/stringcodec/windows1252.h"

namespace Qor {
namespace StringCodec {

namespace {

std::string normalize_name(const std::string& name)
{
	std::string result;
	for(char c: name)
	{
		if(c>='A' && c<='Z')
			result += static_cast<char>(c-'A'+'a');
		else if((c>='a' && c<='z') || (c>='0' && c<='9'))
			result += c;
	}
	return result;
}

ErrorMode parse_mode(const std::string& word)
{
	if(word=="throw")
		return THROW;
	if(word=="ignore")
		return IGNORE;
	if(word=="trans" || word=="transliterate")
		return TRANSLITERATE;
	throw std::invalid_argument("StringCodec::create_codec");
}

} // namespace

Codec* create_codec(const std::string& name)
{
	std::string::size_type colon = name.find(':');
	std::string key = normalize_name(name.substr(0, colon));
	// The mode word is compared as written, so a capital letter in it or nothing after the colon
	// is refused.
	ErrorMode mode = (colon==std::string::npos ? THROW : parse_mode(name.substr(colon+1)));

	if(key=="ascii")
		return new Ascii(mode);
	if(key=="utf8")
		return new Utf8(mode);
	if(key=="utf16")
		return new Utf16(mode, 0);
	if(key=="utf16be")
		return new Utf16(mode, 1);
	if(key=="utf16le")
		return new Utf16(mode, 2);
	if(key=="latin1" || key=="iso88591")
		return new Iso88591(mode);
	if(key=="latin9" || key=="iso885915")
		return new Iso885915(mode);
	if(key=="cp1252" || key=="windows1252")
		return new Windows1252(mode);
	if(key=="iso646fi")
		return new Iso646Fi(mode);
	if(key=="jisx0201")
		return new JisX0201(mode);
	if(key=="jisx0208")
		return new JisX0208(mode);
	if(key=="iso2022jp")
		return new Iso2022Jp(mode);
	throw std::invalid_argument("StringCodec::create_codec");
}

Codec* detect_codec(const std::string& bytes)
{
	bool ascii = true;
	bool utf8 = true;
	bool high_controls = false;
	// The number of continuation bytes still due; utf8 turns false once a byte does not fit it and
	// never recovers.
	unsigned expected = 0;
	for(unsigned char b: bytes)
	{
		if(b<0x80)
		{
			utf8 = utf8 && !expected;
			expected = 0;
			continue;
		}
		ascii = false;
		if(b<0xC0)
		{
			// 0x80 to 0x9F are control codes in ISO-8859-1 but mostly printable in Windows-1252,
			// so one such byte decides for the latter once UTF-8 is ruled out.
			high_controls = high_controls || b<0xA0;
			if(expected)
				--expected;
			else
				utf8 = false;
		}
		else if(expected)
		{
			utf8 = false;
			expected = 0;
		}
		else
		{
			expected = 0;
			// Counts the one bits that follow the top one: 0xE2 is 1110 0010, so two continuation
			// bytes are due.
			for(unsigned mask=0x40; (b&mask); mask>>=1)
				++expected;
		}
	}

	if(ascii)
		return new Ascii(THROW);
	if(utf8)
		return new Utf8(THROW);
	if(!high_controls)
		return new Iso88591(THROW);
	return new Windows1252(THROW);
}

} // namespace StringCodec
} // namespace Qor
