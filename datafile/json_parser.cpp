#include "datafile/json_parser.h"
#include <array>
#include <stdexcept>
#include "core/stringcodec/utf8.h"
#include "datafile/detail/char_classes.h"
#include "datafile/detail/decimal_scan.h"
#include "datafile/exceptions.h"
#include "datafile/input.h"

using namespace std;

namespace Qor {
namespace DataFile {

namespace {

using namespace Internal;

enum JsonByteClass: unsigned char
{
	/// Whitespace and the structural punctuation, which end a word or number.
	DELIMITER = 1,
	/// The one-byte tokens.
	STRUCTURE = 2,
	/// Where the scan of a plain string stops: its quote, and escapes, line feeds and multibyte
	/// characters, which need a closer look.
	STRING_STOP = 4
};

constexpr array<unsigned char, 256> make_json_byte_classes()
{
	array<unsigned char, 256> classes = { };
	for(int c: { ' ', '\t', '\n', '\v', '\f', '\r' })
		classes[c] |= DELIMITER;
	for(int c: { '[', ']', '{', '}', ',', ':' })
		classes[c] |= DELIMITER|STRUCTURE;
	for(int c: { '"', '\\', '\n' })
		classes[c] |= STRING_STOP;
	for(int c=0x80; c<0x100; ++c)
		classes[c] |= STRING_STOP;
	return classes;
}

constexpr array<unsigned char, 256> json_byte_classes = make_json_byte_classes();

bool is_json_delimiter(int c)
{
	return static_cast<unsigned>(c)<256 && (json_byte_classes[c]&DELIMITER);
}

int hex_value(StringCodec::unichar c)
{
	if(!is_xdigit(c))
		return -1;
	return (is_digit(c) ? c-'0' : (c|0x20)-'a'+10);
}

/// Sign, integer digits, fraction and exponent as read_number accepts them; kind tells whether a
/// point or an exponent made it a float.  Null where they are malformed.
const char* json_number_end(const char* p, const char* end, Token::Kind& kind)
{
	// A sign needs a digit or a point after it; then every part is optional but the exponent's digits.
	if(*p=='+' || *p=='-')
	{
		++p;
		if(!(p<end && (is_digit(*p) || *p=='.')))
			return nullptr;
	}
	bool fraction;
	p = decimal_tail_end(skip_digits(p, end), end, fraction);
	kind = (fraction ? Token::FLOAT : Token::INTEGER);
	return p;
}

/** Where a token that begins at p ends among the bytes up to end, for HeldToken::read_held: null
where it does not end there or is a rarer form, strings with escapes or multibyte characters, or a
malformed token. */
const char* json_token_end(const char* p, const char* end, Token::Kind& kind, unsigned& lines)
{
	const int first = static_cast<unsigned char>(*p);
	if(json_byte_classes[first]&STRUCTURE)
	{
		kind = Token::SPECIAL;
		return p+1;
	}

	if(first=='"')
	{
		for(++p; p<end; ++p)
			if(json_byte_classes[static_cast<unsigned char>(*p)]&STRING_STOP)
			{
				if(*p=='"')
					break;
				if(*p!='\n')
					return nullptr;
				++lines;
			}
		if(p==end)
			return nullptr;
		++p;
		kind = Token::STRING;
	}
	else if(is_alpha(first))
	{
		for(++p; p<end && is_alpha(static_cast<unsigned char>(*p)); ++p) ;
		kind = Token::IDENTIFIER;
	}
	else if(first=='+' || first=='-' || first=='.' || is_digit(first))
		p = json_number_end(p, end, kind);
	else
		return nullptr;
	return (p && p<end && is_json_delimiter(static_cast<unsigned char>(*p)) ? p : nullptr);
}

enum NumberState
{
	SIGN,
	INTEGER,
	FRACTION,
	EXPONENT_START,
	EXPONENT_SIGN,
	EXPONENT
};

} // namespace

Statement JsonParser::parse()
{
	if(state==FINISHED)
		return Statement();

	read_token();
	if(state==START)
	{
		if(token.is_special('['))
			state = IN_ARRAY;
		else if(token.is_special('{'))
			state = IN_OBJECT;
		else
		{
			state = FINISHED;
			throw syntax_error(string(token.text));
		}
		read_token();
	}

	if(token.is_special((state==IN_ARRAY ? ']' : '}')))
	{
		state = FINISHED;
		return Statement();
	}

	if(first_done)
	{
		if(!token.is_special(','))
			throw syntax_error(string(token.text));
		read_token();
	}
	first_done = true;

	Statement st;
	parse_statement(st, state==IN_OBJECT, string_view(), 0);
	return st;
}

/* The end of the input is a misplaced token like any other: a cut value is an error, never a
shorter statement. */
void JsonParser::parse_statement(Statement& st, bool member, string_view parent, unsigned depth)
{
	if(depth>=MAX_DEPTH)
		too_deep();

	st.valid = true;
	st.source = src;
	st.line = in.get_line();
	if(member)
	{
		if(token.kind!=Token::STRING)
			throw syntax_error(string(token.text));
		st.keyword = token.text;
		read_token();
		if(!token.is_special(':'))
			throw syntax_error(string(token.text));
		read_token();
	}
	else
		st.keyword = string(parent)+"[]";

	if(token.kind!=Token::SPECIAL)
	{
		token.append_to(st.args);
		return;
	}
	if(!token.is_special('[') && !token.is_special('{'))
		throw syntax_error(string(token.text));

	// The children of an object are members, those of an array elements.
	const bool members = (token.text[0]=='{');
	const char close = (members ? '}' : ']');
	read_token();
	if(token.is_special(close))
		return;
	while(true)
	{
		// An element must follow every ',': a trailing comma is an error.
		// Blocks mostly hold a handful, and a regrowth moves every substatement read so far.
		if(st.sub.empty())
			st.sub.reserve(8);
		st.sub.emplace_back();
		// An object's members name themselves.
		parse_statement(st.sub.back(), members, (members ? string_view() : st.keyword.view()), depth+1);
		read_token();
		if(token.is_special(close))
			return;
		if(!token.is_special(','))
			throw syntax_error(string(token.text));
		read_token();
	}
}

void JsonParser::read_token()
{
	if(!token.read_held(in, json_token_end))
		token.set_own(read_token_bytes(token.own));
}

/* A word or number needs a delimiter after it: the top-level value is always closed by a
bracket, so one that runs into the end of the input was cut off. */
Token::Kind JsonParser::read_token_bytes(string& text)
{
	text.clear();
	in.skip_while(is_space);
	int c = in.get();
	// A byte looked ahead stops the run; the spaces after it are taken whole again.
	while(is_space(c))
	{
		in.skip_while(is_space);
		c = in.get();
	}
	if(c<0)
		return Token::SPECIAL;

	if(c=='[' || c==']' || c=='{' || c=='}' || c==',' || c==':')
	{
		text += static_cast<char>(c);
		return Token::SPECIAL;
	}
	if(c=='"')
		return read_string(text);
	if(c=='+' || c=='-' || c=='.' || is_digit(c))
		return read_number(c, text);
	if(!is_alpha(c))
		throw parse_error(string(1, c));
	text += static_cast<char>(c);
	while(true)
	{
		int n = in.peek();
		if(n<0)
			throw syntax_error(string());
		if(is_json_delimiter(n))
			return Token::IDENTIFIER;
		text += static_cast<char>(in.get());
		if(!is_alpha(n))
			throw parse_error(text);
	}
}

Token::Kind JsonParser::read_string(string& text)
{
	// Text without escapes or multibyte characters is its own value.
	bool plain = true;
	while(true)
	{
		in.append_until(text, [](int b){ return b=='"' || b=='\\' || b>=0x80; });
		int c = in.get();
		if(c<0)
			throw parse_error("\""+text);
		if(c=='"')
			break;
		text += static_cast<char>(c);
		if(c=='\\')
		{
			plain = false;
			c = in.get();
			if(c<0)
				throw parse_error("\""+text);
			text += static_cast<char>(c);
		}
		else if(c>=0x80)
			plain = false;
	}

	int n = in.peek();
	if(n>=0 && !is_json_delimiter(n))
		throw parse_error("\""+text+"\""+static_cast<char>(in.get()));
	if(!plain)
		text = unescape(text);
	return Token::STRING;
}

Token::Kind JsonParser::read_number(int c, string& text)
{
	text += static_cast<char>(c);
	NumberState s = (c=='.' ? FRACTION : is_digit(c) ? INTEGER : SIGN);
	while(true)
	{
		// Digits leave these states as they are: the run is taken whole where the input allows.
		if(s==INTEGER || s==FRACTION || s==EXPONENT)
			in.append_until(text, [](int b){ return !is_digit(b); });
		int n = in.peek();
		if(n<0)
			throw syntax_error(string());
		if(is_json_delimiter(n))
		{
			if(s==SIGN || s==EXPONENT_START || s==EXPONENT_SIGN)
				throw parse_error(text);
			return (s==INTEGER ? Token::INTEGER : Token::FLOAT);
		}

		text += static_cast<char>(in.get());
		bool ok = true;
		if(is_digit(n))
			s = (s==SIGN ? INTEGER : s==EXPONENT_START || s==EXPONENT_SIGN ? EXPONENT : s);
		else if(n=='.' && (s==SIGN || s==INTEGER))
			s = FRACTION;
		else if((n=='e' || n=='E') && (s==INTEGER || s==FRACTION))
			s = EXPONENT_START;
		else if((n=='+' || n=='-') && s==EXPONENT_START)
			s = EXPONENT_SIGN;
		else
			ok = false;
		if(!ok)
			throw parse_error(text);
	}
}

string JsonParser::unescape(const string& text)
{
	bool plain = true;
	for(char c: text)
		if(c=='\\' || static_cast<unsigned char>(c)>=0x80)
		{
			plain = false;
			break;
		}
	if(plain)
		return text;

	StringCodec::Utf8::Decoder decoder(StringCodec::THROW);
	StringCodec::Utf8::Encoder encoder(StringCodec::THROW);
	StringCodec::ustring chars = decoder.decode(text);
	string result;
	result.reserve(text.size());
	for(auto i=chars.begin(); i!=chars.end(); ++i)
	{
		if(*i!='\\')
		{
			encoder.encode_char(*i, result);
			continue;
		}

		if(++i==chars.end())
			throw invalid_argument("JsonParser::unescape");
		switch(*i)
		{
		case '"': case '/': case '\\': result += static_cast<char>(*i); break;
		case 'b': result += '\b'; break;
		case 'f': result += '\f'; break;
		case 'n': result += '\n'; break;
		case 'r': result += '\r'; break;
		case 't': result += '\t'; break;
		case 'u':
			{
				StringCodec::unichar code = 0;
				for(unsigned k=0; k<4; ++k)
				{
					int digit = (++i==chars.end() ? -1 : hex_value(*i));
					if(digit<0)
						throw invalid_argument("JsonParser::unescape");
					code = code*16+digit;
				}
				encoder.encode_char(code, result);
			}
			break;
		default:
			throw invalid_argument("JsonParser::unescape");
		}
	}
	return result;
}

} // namespace DataFile
} // namespace Qor
