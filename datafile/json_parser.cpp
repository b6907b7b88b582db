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
bool is_special(const Token& t, const char* text)
{
	return t.kind==Token::SPECIAL && t.text==text;
}

int hex_value(StringCodec::unichar c)
{
	if(!is_xdigit(c))
		return -1;
	return (is_digit(c) ? c-'0' : (c|0x20)-'a'+10);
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

bool JsonParser::is_delimiter(int c)
{
	return is_space(c) || c=='[' || c==']' || c=='{' || c=='}' || c==',' || c==':';
}

Statement JsonParser::parse()
{
	if(state==FINISHED)
		return Statement();

	Token token = read_token();
	if(state==START)
	{
		if(is_special(token, "["))
			state = IN_ARRAY;
		else if(is_special(token, "{"))
			state = IN_OBJECT;
		else
		{
			state = FINISHED;
			throw syntax_error(token.text);
		}
		token = read_token();
	}

	if(is_special(token, (state==IN_ARRAY ? "]" : "}")))
	{
		state = FINISHED;
		return Statement();
	}

	if(first_done)
	{
		if(!is_special(token, ","))
			throw syntax_error(token.text);
		token = read_token();
	}
	first_done = true;

	return parse_statement(token, state==IN_OBJECT, string(), 0);
}

Statement JsonParser::parse_statement(const Token& first, bool member, const string& parent, unsigned depth)
{
	if(depth>=MAX_DEPTH)
		too_deep();

	enum Expect
	{
		NAME,
		COLON,
		VALUE,
		FIRST_CHILD,
		CHILD,
		AFTER_CHILD
	};

	Statement st;
	Expect expect = (member ? NAME : VALUE);
	if(!member)
		st.keyword = parent+"[]";
	// The children of an object are members, those of an array elements.
	bool members = false;
	const char* close = "";

	// The end of the input is a misplaced token like any other: a cut value is an error,
	// never a shorter statement.
	bool taken = false;
	while(true)
	{
		Token token;
		if(!taken)
		{
			token = first;
			taken = true;
			st.valid = true;
			st.source = src;
			st.line = in.get_line();
		}
		else
			token = read_token();

		switch(expect)
		{
		case NAME:
			if(token.kind!=Token::STRING)
				throw syntax_error(token.text);
			st.keyword = token.text;
			expect = COLON;
			break;
		case COLON:
			if(!is_special(token, ":"))
				throw syntax_error(token.text);
			expect = VALUE;
			break;
		case VALUE:
			if(is_special(token, "[") || is_special(token, "{"))
			{
				members = (token.text=="{");
				close = (members ? "}" : "]");
				expect = FIRST_CHILD;
			}
			else if(token.kind!=Token::SPECIAL)
			{
				st.append_from_token(token);
				return st;
			}
			else
				throw syntax_error(token.text);
			break;
		case FIRST_CHILD:
		case CHILD:
			// An element must follow every ',': a trailing comma is an error.
			if(expect==FIRST_CHILD && is_special(token, close))
				return st;
			st.sub.push_back(parse_statement(token, members, (members ? string() : st.keyword), depth+1));
			expect = AFTER_CHILD;
			break;
		case AFTER_CHILD:
			if(is_special(token, close))
				return st;
			if(!is_special(token, ","))
				throw syntax_error(token.text);
			expect = CHILD;
			break;
		}
	}
}

/* A word or number needs a delimiter after it: the top-level value is always closed by a
bracket, so one that runs into the end of the input was cut off. */
Token JsonParser::read_token()
{
	int c = in.get();
	while(is_space(c))
		c = in.get();
	if(c<0)
		return Token(Token::SPECIAL, string());

	if(c=='[' || c==']' || c=='{' || c=='}' || c==',' || c==':')
		return Token(Token::SPECIAL, string(1, c));
	if(c=='"')
		return read_string();
	if(c=='+' || c=='-' || c=='.' || is_digit(c))
		return read_number(c);
	if(is_alpha(c))
	{
		string text(1, c);
		while(true)
		{
			int n = in.peek();
			if(n<0)
				throw syntax_error(string());
			if(is_delimiter(n))
				return Token(Token::IDENTIFIER, text);
			text += static_cast<char>(in.get());
			if(!is_alpha(n))
				throw parse_error(text);
		}
	}
	throw parse_error(string(1, c));
}

Token JsonParser::read_string()
{
	string text;
	while(true)
	{
		int c = in.get();
		if(c<0)
			throw parse_error("\""+text);
		if(c=='"')
			break;
		text += static_cast<char>(c);
		if(c=='\\')
		{
			c = in.get();
			if(c<0)
				throw parse_error("\""+text);
			text += static_cast<char>(c);
		}
	}

	int n = in.peek();
	if(n>=0 && !is_delimiter(n))
		throw parse_error("\""+text+"\""+static_cast<char>(in.get()));
	return Token(Token::STRING, unescape(text));
}

Token JsonParser::read_number(int c)
{
	string text(1, static_cast<char>(c));
	NumberState s = (c=='.' ? FRACTION : is_digit(c) ? INTEGER : SIGN);
	while(true)
	{
		int n = in.peek();
		if(n<0)
			throw syntax_error(string());
		if(is_delimiter(n))
		{
			if(s==SIGN || s==EXPONENT_START || s==EXPONENT_SIGN)
				throw parse_error(text);
			return Token((s==INTEGER ? Token::INTEGER : Token::FLOAT), text);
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
