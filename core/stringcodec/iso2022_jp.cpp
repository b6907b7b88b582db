#include <stdexcept>
#include "core/stringcodec/ascii.h"
#include "core/stringcodec/detail/jis_x0208_table.h"
#include "core/stringcodec/iso2022_jp.h"
#include "core/stringcodec/jis_x0201.h"
#include "core/stringcodec/jis_x0208.h"

namespace Qor {
namespace StringCodec {

namespace {

const char escape = '\x1B';

enum CharacterSet
{
	ASCII = 0,
	JIS_X0201_ROMAN = 1,
	JIS_X0208 = 2
};

} // namespace

void Iso2022Jp::Encoder::encode_char(unichar ch, std::string& out)
{
	if(ch=='\\' || ch=='~')
	{
		if(mode!=ASCII)
			switch_mode(ASCII, out);
		out += static_cast<char>(ch);
	}
	else if(ch>=0 && ch<0x80)
	{
		// JIS X 0201 Roman shares every other ASCII character.
		if(mode==JIS_X0208)
			switch_mode(ASCII, out);
		out += static_cast<char>(ch);
	}
	else if(ch==0xA5 || ch==0x203E)
	{
		if(mode!=JIS_X0201_ROMAN)
			switch_mode(JIS_X0201_ROMAN, out);
		out += (ch==0xA5 ? '\\' : '~');
	}
	else
	{
		char first, second;
		if(!Internal::find_jis_x0208(ch, first, second))
			return error(ch, out, "ISO-2022-JP");
		if(mode!=JIS_X0208)
			switch_mode(JIS_X0208, out);
		out += first;
		out += second;
	}
}

void Iso2022Jp::Encoder::sync(std::string& out)
{
	if(mode!=ASCII)
		switch_mode(ASCII, out);
}

void Iso2022Jp::Encoder::reset()
{
	mode = ASCII;
}

void Iso2022Jp::Encoder::transliterate(unichar, std::string& out)
{
	if(mode==JIS_X0208)
		switch_mode(ASCII, out);
	out += '?';
}

void Iso2022Jp::Encoder::switch_mode(int new_mode, std::string& out)
{
	switch(new_mode)
	{
	case ASCII: out += "\x1B(B"; break;
	case JIS_X0201_ROMAN: out += "\x1B(J"; break;
	case JIS_X0208: out += "\x1B$B"; break;
	default: throw std::invalid_argument("Iso2022Jp::Encoder::switch_mode");
	}
	mode = new_mode;
}

Iso2022Jp::Decoder::Decoder(ErrorMode err):
	Codec::Decoder(err),
	sub_decoder(new Ascii::Decoder(err_mode))
{ }

Iso2022Jp::Decoder::~Decoder() = default;

unichar Iso2022Jp::Decoder::decode_char(const std::string& bytes, std::string::const_iterator& i)
{
	// A loop, not recursion: a long run of escape sequences must not deepen the stack.
	while(i!=bytes.end())
	{
		if(*i!=escape)
			return sub_decoder->decode_char(bytes, i);

		auto after = i+1;
		if(after==bytes.end() || bytes.end()-after<2)
		{
			i = after;
			return escape;
		}

		/* The known sequences are exactly two bytes whose second one ends a sequence ('@' to 'Z') and
		whose first does not, so looking at two bytes tells the same as gathering up to the final byte. */
		int new_mode = -1;
		if(after[0]=='(' && after[1]=='B')
			new_mode = ASCII;
		else if(after[0]=='(' && after[1]=='J')
			new_mode = JIS_X0201_ROMAN;
		else if(after[0]=='$' && (after[1]=='@' || after[1]=='B'))
			new_mode = JIS_X0208;

		if(new_mode<0)
		{
			i = after;
			return escape;
		}
		switch_mode(new_mode);
		i = after+2;
	}
	return -1;
}

void Iso2022Jp::Decoder::reset()
{
	switch_mode(ASCII);
}

void Iso2022Jp::Decoder::switch_mode(int new_mode)
{
	if(new_mode==JIS_X0201_ROMAN)
		sub_decoder.reset(new JisX0201::Decoder(err_mode));
	else if(new_mode==JIS_X0208)
		sub_decoder.reset(new JisX0208::Decoder(err_mode));
	else
		sub_decoder.reset(new Ascii::Decoder(err_mode));
	mode = new_mode;
}

} // namespace StringCodec
} // namespace Qor
