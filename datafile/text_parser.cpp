#include "datafile/text_parser.h"
#include <array>
#include <stdexcept>
#include "core/exceptions.h"
#include "core/format.h"
#include "core/string_utils.h"
#include "datafile/detail/char_classes.h"
#include "datafile/detail/decimal_scan.h"
#include "datafile/exceptions.h"
#include "datafile/input.h"

using namespace std;

namespace Qor {
namespace DataFile {

namespace {

using namespace Internal;

enum TextByteClass: unsigned char
{
	/// A byte after which a token that may end there is complete.
	TOKEN_END = 1,
	/// The one-byte tokens.
	PUNCTUATION = 2,
	/// The bytes of an identifier, and those it may begin with where it is read in place.
	WORD = 4,
	WORD_START = 8,
	/// The first bytes of the numbers read in place.
	NUMBER_START = 16
};

constexpr array<unsigned char, 256> make_text_byte_classes()
{
	array<unsigned char, 256> classes = { };
	for(int c: { ' ', '\t', '\n', '\v', '\f', '\r', '/' })
		classes[c] |= TOKEN_END;
	for(int c: { ';', '{', '}' })
		classes[c] |= TOKEN_END|PUNCTUATION;
	for(int c=0; c<256; ++c)
	{
		if(is_alpha(c))
			classes[c] |= WORD|WORD_START;
		if(is_digit(c))
			classes[c] |= WORD|NUMBER_START;
	}
	classes['_'] |= WORD|WORD_START;
	classes['-'] |= WORD|NUMBER_START;
	classes['+'] |= NUMBER_START;
	classes['.'] |= NUMBER_START;
	return classes;
}

constexpr array<unsigned char, 256> text_byte_classes = make_text_byte_classes();

bool ends_token(int c) { return static_cast<unsigned>(c)<256 && (text_byte_classes[c]&TOKEN_END); }

enum State
{
	ZERO,
	SIGN,
	DECIMAL,
	HEX,
	OCTAL,
	FRACTION,
	EXPONENT_START,
	EXPONENT_SIGN,
	EXPONENT,
	STRING,
	STRING_ESCAPE,
	STRING_END,
	BASE64,
	BASE64_END,
	IDENTIFIER,
	NO_STATE
};

bool may_end(State s)
{
	switch(s)
	{
	case ZERO: case DECIMAL: case HEX: case OCTAL: case FRACTION: case EXPONENT:
	case STRING_END: case BASE64_END: case IDENTIFIER:
		return true;
	default:
		return false;
	}
}

State start_state(int c)
{
	if(c=='0') return ZERO;
	if(c=='+' || c=='-') return SIGN;
	if(c=='.') return FRACTION;
	if(c=='"') return STRING;
	if(c=='=') return BASE64;
	if(is_digit(c)) return DECIMAL;
	if(is_alpha(c) || c=='_' || c=='\\') return IDENTIFIER;
	return NO_STATE;
}

State next_state(State s, int c)
{
	switch(s)
	{
	case SIGN:
		if(c=='0') return ZERO;
		if(is_digit(c)) return DECIMAL;
		if(c=='.') return FRACTION;
		break;
	case ZERO:
		if(c=='x') return HEX;
		if(is_digit(c)) return OCTAL;
		if(c=='.') return FRACTION;
		break;
	case DECIMAL:
		if(is_digit(c)) return DECIMAL;
		if(c=='.') return FRACTION;
		if(c=='e' || c=='E') return EXPONENT_START;
		break;
	case HEX:
		if(is_xdigit(c)) return HEX;
		break;
	case OCTAL:
		if(c>='0' && c<='7') return OCTAL;
		break;
	case FRACTION:
		if(is_digit(c)) return FRACTION;
		if(c=='e' || c=='E') return EXPONENT_START;
		break;
	case EXPONENT_START:
		if(c=='+' || c=='-') return EXPONENT_SIGN;
		if(is_digit(c)) return EXPONENT;
		break;
	case EXPONENT_SIGN:
	case EXPONENT:
		if(is_digit(c)) return EXPONENT;
		break;
	case STRING:
		if(c=='\\') return STRING_ESCAPE;
		if(c=='"') return STRING_END;
		return STRING;
	case STRING_ESCAPE:
		return STRING;
	case BASE64:
		if(is_alnum(c) || c=='+' || c=='/') return BASE64;
		if(c=='=') return BASE64_END;
		break;
	case BASE64_END:
		if(c=='=') return BASE64_END;
		break;
	case IDENTIFIER:
		if(is_alnum(c) || c=='_' || c=='-') return IDENTIFIER;
		break;
	default:
		break;
	}
	return NO_STATE;
}

/// The kind of a number token that ends in state s; SPECIAL for other tokens.
Token::Kind number_kind(State s)
{
	switch(s)
	{
	case ZERO: case DECIMAL: case HEX: case OCTAL:
		return Token::INTEGER;
	case FRACTION: case EXPONENT:
		return Token::FLOAT;
	default:
		return Token::SPECIAL;
	}
}

/** Where a number that begins at p ends among the bytes up to end, in the common decimal forms:
[sign] digits [. digits] [exponent], or with a point first.  Null for the rarer forms (hex, octal)
and malformed ones, which the byte by byte path reads and reports; kind tells INTEGER or FLOAT. */
const char* text_number_end(const char* p, const char* end, Token::Kind& kind)
{
	if(*p=='+' || *p=='-')
		++p;
	if(p<end && *p=='0')
	{
		// "0" alone; a point makes a fraction, anything else another base.
		if(++p<end && *p!='.')
		{
			kind = Token::INTEGER;
			return p;
		}
	}
	else if(p<end && is_digit(*p))
		p = skip_digits(p+1, end);
	else if(!(p<end && *p=='.'))
		return nullptr;
	bool fraction;
	p = decimal_tail_end(p, end, fraction);
	kind = (fraction ? Token::FLOAT : Token::INTEGER);
	return p;
}

/** Where a token that begins at p ends among the bytes up to end, for HeldToken::read_held: null
where it does not end there or is a rarer form, comments, escapes, base64, a backslash, hex and
octal numbers, or a malformed token. */
const char* text_token_end(const char* p, const char* end, Token::Kind& kind, unsigned& lines)
{
	const unsigned char classes = text_byte_classes[static_cast<unsigned char>(*p)];
	if(classes&PUNCTUATION)
	{
		kind = Token::SPECIAL;
		return p+1;
	}

	if(classes&WORD_START)
	{
		for(++p; p<end && (text_byte_classes[static_cast<unsigned char>(*p)]&WORD); ++p) ;
		kind = Token::IDENTIFIER;
	}
	else if(*p=='"')
	{
		for(++p; p<end && *p!='"'; ++p)
		{
			if(*p=='\\')
				return nullptr;
			lines += (*p=='\n');
		}
		if(p==end)
			return nullptr;
		++p;
		kind = Token::STRING;
	}
	else if(classes&NUMBER_START)
		p = text_number_end(p, end, kind);
	else
		return nullptr;
	return (p && p<end && ends_token(static_cast<unsigned char>(*p)) ? p : nullptr);
}

/// Reads the rest of a token byte by byte.
void read_rest(Input& in, string& text, State& state)
{
	while(true)
	{
		// Runs that cannot change the state are taken whole where the input allows.
		if(state==IDENTIFIER)
			in.append_until(text, [](int b){ return !is_alnum(b) && b!='_' && b!='-'; });
		else if(state==STRING)
			in.append_until(text, [](int b){ return b=='"' || b=='\\'; });
		else if(state==DECIMAL || state==FRACTION)
			in.append_until(text, [](int b){ return !is_digit(b); });
		if(may_end(state) && ends_token(in.peek()))
			break;

		int c = in.get();
		// A token cut off by the end of the input belongs to an unfinished statement.
		if(c<0)
			throw syntax_error(string());
		text += static_cast<char>(c);
		state = next_state(state, c);
		if(state==NO_STATE)
			throw parse_error(text);
	}
}

int base64_value(char c)
{
	if(c>='A' && c<='Z') return c-'A';
	if(c>='a' && c<='z') return c-'a'+26;
	if(c>='0' && c<='9') return c-'0'+52;
	if(c=='+') return 62;
	if(c=='/') return 63;
	return -1;
}

/// The token text for a syntax error; an empty string must not read as the end of the input.
string error_text(const HeldToken& token)
{
	if(token.kind==Token::STRING && token.text.empty())
		return "\"\"";
	return string(token.text);
}

} // namespace

string TextParser::base64_decode(const string& text)
{
	string result;
	unsigned accumulator = 0;
	unsigned bits = 0;
	for(char c: text)
	{
		if(c=='=')
			continue;
		int v = base64_value(c);
		if(v<0)
			throw invalid_argument("TextParser::base64_decode");
		accumulator = (accumulator<<6)|v;
		bits += 6;
		if(bits>=8)
		{
			bits -= 8;
			result += static_cast<char>(accumulator>>bits);
			accumulator &= (1U<<bits)-1;
		}
	}
	return result;
}

string TextParser::unescape(const string& text) const
{
	string result;
	try
	{
		result = c_unescape_located(text);
	}
	catch(const bad_escape& e)
	{
		throw data_error(src, in.get_line(), format("Invalid escape '%s' at offset %d of the string",
			escape_unprintable(e.get_escape()), e.get_position()));
	}
	// Unescaping drops an escape cut off by the closing quote: "glow.png\x4" would load as glow.png.
	string::size_type cut = find_cut_escape(text);
	if(cut!=string::npos)
		throw data_error(src, in.get_line(), format("Incomplete escape '%s' at offset %d of the string",
			escape_unprintable(text.substr(cut)), cut));
	return result;
}

Statement TextParser::parse()
{
	read_token();
	Statement st;
	if(!token.is_end())
		parse_statement(st, 0);
	return st;
}

bool TextParser::at_end()
{
	return in.peek()<0;
}

void TextParser::parse_statement(Statement& st, unsigned depth)
{
	if(token.kind!=Token::IDENTIFIER)
		throw syntax_error(error_text(token));

	st.keyword = token.text;
	st.valid = true;
	st.control = Statement::is_control_keyword(st.keyword);
	st.source = src;
	st.line = in.get_line();

	// The end of the input is an error everywhere until the statement is closed:
	// a cut file must not load as if it were whole.
	while(true)
	{
		read_token();
		if(token.is_special(';'))
		{
			look_past_end(depth);
			return;
		}
		if(token.is_special('{'))
			break;
		if(token.kind==Token::SPECIAL)
			throw syntax_error(string(token.text));
		token.append_to(st.args);
	}

	if(depth>=MAX_DEPTH)
		too_deep();

	while(true)
	{
		read_token();
		if(token.is_special('}'))
			break;
		if(token.is_end())
			throw syntax_error(string());
		// Blocks mostly hold a handful, and a regrowth moves every substatement read so far.
		if(st.sub.empty())
			st.sub.reserve(8);
		st.sub.emplace_back();
		parse_statement(st.sub.back(), depth+1);
	}

	// Stored files may end right after their last '}' without the ';'.
	if(at_end())
		return;
	read_token();
	if(!token.is_special(';'))
		throw syntax_error(error_text(token));
	look_past_end(depth);
}

void TextParser::look_past_end(unsigned depth)
{
	// The byte after the ';' is read now, before a "__z" switches the stream.  Only a top-level
	// statement can do that; in a block the next token is read at once anyway.
	if(!depth)
		in.peek();
}

void TextParser::skip_space_and_comments()
{
	while(true)
	{
		in.skip_while(is_space);
		int c = in.peek();
		if(is_space(c))
			in.get();
		else if(c=='/')
		{
			in.get();
			int next = in.peek();
			if(next=='/')
			{
				in.get();
				in.skip_while([](int b){ return b!='\n'; });
				for(c=in.get(); c!='\n'; c=in.get())
					if(c<0)
						throw parse_error(string());
			}
			else if(next=='*')
			{
				// The opener's '*' may also close: "/*/" is a whole comment.
				int prev = 0;
				for(c=in.get(); !(prev=='*' && c=='/'); c=in.get())
				{
					if(c<0)
						throw parse_error(string());
					prev = c;
					// Only a '*' can begin the closer.
					if(c!='*')
						in.skip_while([](int b){ return b!='*'; });
				}
			}
			else
				throw parse_error("/");
		}
		else
			return;
	}
}

void TextParser::read_token()
{
	if(!token.read_held(in, text_token_end))
		token.set_own(read_token_bytes(token.own));
}

Token::Kind TextParser::read_token_bytes(string& text)
{
	skip_space_and_comments();

	text.clear();
	int c = in.get();
	if(c<0)
		return Token::SPECIAL;
	text += static_cast<char>(c);
	if(c=='{' || c=='}' || c==';')
		return Token::SPECIAL;

	State state = start_state(c);
	if(state==NO_STATE)
		throw parse_error(text);
	read_rest(in, text, state);

	Token::Kind kind = number_kind(state);
	if(kind!=Token::SPECIAL)
		return kind;
	switch(state)
	{
	case STRING_END:
		// Text without escapes is its own value.
		if(text.find('\\')==string::npos)
		{
			text.pop_back();
			text.erase(0, 1);
		}
		else
			text = unescape(text.substr(1, text.size()-2));
		return Token::STRING;
	case BASE64_END:
		text = base64_decode(text);
		return Token::STRING;
	default:
		// A lone backslash would make an identifier with no text at all.
		if(text=="\\")
			throw parse_error(text);
		if(text[0]=='\\')
			text.erase(0, 1);
		return Token::IDENTIFIER;
	}
}

} // namespace DataFile
} // namespace Qor
