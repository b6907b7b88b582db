#include "datafile/json_parser.h"
#include <stdexcept>
#include "core/stringcodec/utf8.h"
#include "datafile/detail/char_classes.h"
#include "datafile/exceptions.h"
#include "datafile/input.h"

using namespace std;

namespace Qor {
namespace DataFile {

namespace {

using namespace Internal;

/// Structure is punctuation only: a quoted "]" is a string like any other.
bool is_special(const Token& t, char c)
{
	return t.kind==Token::SPECIAL && t.text.size()==1 && t.text[0]==c;
}

/// Whitespace and the structural punctuation, which end a word or number.
bool is_json_delimiter(int c)
{
	// One test for the common case: every delimiter is below 'A' but for the brackets and braces.
	if(c>' ' && c<'A' && c!=',' && c!=':')
		return false;
	return is_space(c) || c=='[' || c==']' || c=='{' || c=='}' || c==',' || c==':';
}

/// The parent keyword of an object's members, which name themselves.
const string no_parent;

int hex_value(StringCodec::unichar c)
{
	if(!is_xdigit(c))
		return -1;
	return (is_digit(c) ? c-'0' : (c|0x20)-'a'+10);
}

/* The scanners of the forms that are read in place: each returns where a well-formed token that
begins with the byte first ends among the bytes from p to end, or null when it does not end there
or is malformed. */

/// Letters up to a delimiter.
const char* word_end(int, const char* p, const char* end)
{
	for(; p<end && is_alpha(static_cast<unsigned char>(*p)); ++p) ;
	return (p<end && is_json_delimiter(static_cast<unsigned char>(*p)) ? p : nullptr);
}

/// A string without escapes or multibyte characters, after its opening quote, to just past its
/// closing quote followed by a delimiter.
const char* plain_string_end(int, const char* p, const char* end)
{
	for(; p<end && *p!='"'; ++p)
		if(*p=='\\' || static_cast<unsigned char>(*p)>=0x80)
			return nullptr;
	++p;
	return (p<end && is_json_delimiter(static_cast<unsigned char>(*p)) ? p : nullptr);
}

const char* skip_digits(const char* p, const char* end)
{
	for(; p<end && is_digit(*p); ++p) ;
	return p;
}

/// Sign, integer digits, fraction and exponent as read_number accepts them, up to a delimiter;
/// fraction tells whether a point or an exponent made it a float.
const char* number_end(int first, const char* p, const char* end, bool& fraction)
{
	// A sign needs a digit or a point after it; then every part is optional but the exponent's digits.
	if((first=='+' || first=='-') && !(p<end && (is_digit(*p) || *p=='.')))
		return nullptr;
	bool point = (first=='.');
	if(!point)
	{
		p = skip_digits(p, end);
		if(p<end && *p=='.')
		{
			point = true;
			++p;
		}
	}
	if(point)
		p = skip_digits(p, end);
	if(p<end && (*p=='e' || *p=='E'))
	{
		if(++p<end && (*p=='+' || *p=='-'))
			++p;
		const char* q = skip_digits(p, end);
		if(q==p)
			return nullptr;
		p = q;
		point = true;
	}
	fraction = point;
	return (p<end && is_json_delimiter(static_cast<unsigned char>(*p)) ? p : nullptr);
}

/** Reads a token that begins with the byte first from the bytes the input holds in memory, with
the scanner given; false, with nothing taken, when the scanner refuses: the byte by byte path then
reads it again and reports it. */
template<typename Scan>
bool read_held(Input& in, string& text, int first, Scan scan)
{
	const char* begin = in.get_held();
	const char* end = in.get_held_end();
	const char* p = scan(first, begin, end);
	if(!p)
		return false;
	// A string's quotes are not its text.
	if(first=='"')
		text.append(begin, p-1-begin);
	else
	{
		text += static_cast<char>(first);
		text.append(begin, p-begin);
	}
	unsigned lines = 0;
	for(const char* q=begin; q<p; ++q)
		lines += (*q=='\n');
	in.take_held(p, lines);
	return true;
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
		if(is_special(token, '['))
			state = IN_ARRAY;
		else if(is_special(token, '{'))
			state = IN_OBJECT;
		else
		{
			state = FINISHED;
			throw syntax_error(token.text);
		}
		read_token();
	}

	if(is_special(token, (state==IN_ARRAY ? ']' : '}')))
	{
		state = FINISHED;
		return Statement();
	}

	if(first_done)
	{
		if(!is_special(token, ','))
			throw syntax_error(token.text);
		read_token();
	}
	first_done = true;

	Statement st;
	parse_statement(st, state==IN_OBJECT, no_parent, 0);
	return st;
}

/* The end of the input is a misplaced token like any other: a cut value is an error, never a
shorter statement. */
void JsonParser::parse_statement(Statement& st, bool member, const string& parent, unsigned depth)
{
	if(depth>=MAX_DEPTH)
		too_deep();

	st.valid = true;
	st.source = src;
	st.line = in.get_line();
	if(member)
	{
		if(token.kind!=Token::STRING)
			throw syntax_error(token.text);
		st.keyword = move(token.text);
		read_token();
		if(!is_special(token, ':'))
			throw syntax_error(token.text);
		read_token();
	}
	else
		st.keyword = parent+"[]";

	if(token.kind!=Token::SPECIAL)
	{
		st.append_from_token(move(token));
		return;
	}
	if(!is_special(token, '[') && !is_special(token, '{'))
		throw syntax_error(token.text);

	// The children of an object are members, those of an array elements.
	const bool members = (token.text[0]=='{');
	const char close = (members ? '}' : ']');
	read_token();
	if(is_special(token, close))
		return;
	while(true)
	{
		// An element must follow every ',': a trailing comma is an error.
		// Blocks mostly hold a handful, and a regrowth moves every substatement read so far.
		if(st.sub.empty())
			st.sub.reserve(8);
		st.sub.emplace_back();
		parse_statement(st.sub.back(), members, (members ? no_parent : st.keyword), depth+1);
		read_token();
		if(is_special(token, close))
			return;
		if(!is_special(token, ','))
			throw syntax_error(token.text);
		read_token();
	}
}

/* A word or number needs a delimiter after it: the top-level value is always closed by a
bracket, so one that runs into the end of the input was cut off. */
void JsonParser::read_token()
{
	token.kind = Token::SPECIAL;
	token.text.clear();
	// The byte after a token read byte by byte was looked ahead; scanning goes on in place.
	in.unpeek();
	in.skip_while(is_space);
	int c = in.get();
	// A byte looked ahead stops the run; the spaces after it are taken whole again.
	while(is_space(c))
	{
		in.skip_while(is_space);
		c = in.get();
	}
	if(c<0)
		return;

	if(c=='[' || c==']' || c=='{' || c=='}' || c==',' || c==':')
		token.text += static_cast<char>(c);
	else if(c=='"')
		read_string();
	else if(c=='+' || c=='-' || c=='.' || is_digit(c))
		read_number(c);
	else if(is_alpha(c))
	{
		string& text = token.text;
		if(read_held(in, text, c, word_end))
		{
			token.kind = Token::IDENTIFIER;
			return;
		}
		text += static_cast<char>(c);
		while(true)
		{
			int n = in.peek();
			if(n<0)
				throw syntax_error(string());
			if(is_json_delimiter(n))
			{
				token.kind = Token::IDENTIFIER;
				return;
			}
			text += static_cast<char>(in.get());
			if(!is_alpha(n))
				throw parse_error(text);
		}
	}
	else
		throw parse_error(string(1, c));
}

void JsonParser::read_string()
{
	string& text = token.text;
	if(read_held(in, text, '"', [](int first, const char* p, const char* end){ return plain_string_end(first, p, end); }))
	{
		token.kind = Token::STRING;
		return;
	}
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
	token.kind = Token::STRING;
}

void JsonParser::read_number(int c)
{
	string& text = token.text;
	bool fraction = false;
	if(read_held(in, text, c, [&fraction](int first, const char* p, const char* end){ return number_end(first, p, end, fraction); }))
	{
		token.kind = (fraction ? Token::FLOAT : Token::INTEGER);
		return;
	}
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
			token.kind = (s==INTEGER ? Token::INTEGER : Token::FLOAT);
			return;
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
