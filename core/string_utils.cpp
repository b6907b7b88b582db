/*
 * Works on strings byte by byte: comparing, changing case, testing character classes, trimming,
 * joining, escaping and splitting. Many public functions are thin layers over shared helpers: a
 * mapping and a testing template, one routine for the escapes of unprintable bytes, and two
 * splitting loops that differ in whether empty fields survive. Unescaping has one parser, which
 * reports the place of a bad escape; the plain variant wraps it and replaces the exception.
 */
#include "core/string_utils.h"
#include <cctype>
#include <stdexcept>
#include "core/exceptions.h"

namespace Qor {

int compare_ignore_case(const std::string& s1, const std::string& s2)
{
	std::string::size_type n = std::min(s1.size(), s2.size());
	for(std::string::size_type i=0; i<n; ++i)
	{
		// The cast to unsigned char comes first because tolower is undefined for negative values
		// other than EOF, which a plain char of 128 and above can give.
		char c1 = static_cast<char>(std::tolower(static_cast<unsigned char>(s1[i])));
		char c2 = static_cast<char>(std::tolower(static_cast<unsigned char>(s2[i])));
		if(c1!=c2)
			return static_cast<signed char>(c1)-static_cast<signed char>(c2);
	}
	if(s1.size()>n)
		return static_cast<signed char>(s1[n]);
	if(s2.size()>n)
		return -static_cast<signed char>(s2[n]);
	return 0;
}

namespace {

template<typename F>
std::string map_bytes(const std::string& s, F func)
{
	std::string result(s);
	for(char& c: result)
		c = static_cast<char>(func(static_cast<unsigned char>(c)));
	return result;
}

// An empty string passes, since no byte fails; callers that need at least one digit or letter must
// check for that themselves.
template<typename F>
bool all_bytes(const std::string& s, F pred)
{
	for(char c: s)
		if(!pred(static_cast<unsigned char>(c)))
			return false;
	return true;
}

bool is_octal(char c) { return c>='0' && c<='7'; }

} // namespace

std::string to_lower(const std::string& s) { return map_bytes(s, [](int c){ return std::tolower(c); }); }
std::string to_upper(const std::string& s) { return map_bytes(s, [](int c){ return std::toupper(c); }); }

bool is_all_digits(const std::string& s) { return all_bytes(s, [](int c){ return c>='0' && c<='9'; }); }
bool is_all_alpha(const std::string& s) { return all_bytes(s, [](int c){ return std::isalpha(c)!=0; }); }
bool is_all_alnum(const std::string& s) { return all_bytes(s, [](int c){ return std::isalnum(c)!=0; }); }

std::string trim(const std::string& s)
{
	const char* blanks = " \t\r\n";
	std::string::size_type start = s.find_first_not_of(blanks);
	if(start==std::string::npos)
		return std::string();
	std::string::size_type end = s.find_last_not_of(blanks);
	return s.substr(start, end+1-start);
}

std::string& append(std::string& dst, const std::string& sep, const std::string& src)
{
	if(!dst.empty() && !src.empty())
		dst += sep;
	dst += src;
	return dst;
}

std::string join_pair(const std::string& a, const std::string& sep, const std::string& b)
{
	std::string result(a);
	return append(result, sep, b);
}

namespace {

// Appends the escape of a byte that is no printable ASCII character; false for one that is.
bool append_unprintable(std::string& out, unsigned char b)
{
	switch(b)
	{
	case 7: out += "\\a"; return true;
	case 8: out += "\\b"; return true;
	case 9: out += "\\t"; return true;
	case 10: out += "\\n"; return true;
	case 11: out += "\\v"; return true;
	case 12: out += "\\f"; return true;
	case 13: out += "\\r"; return true;
	default:
		if(b>=32 && b<127)
			return false;
		// Three octal digits in full, so a digit that follows in the text cannot be read as part
		// of the escape: byte 27 gives \033 and byte 200 gives \310.
		out += '\\';
		out += static_cast<char>('0'+(b>>6));
		out += static_cast<char>('0'+((b>>3)&7));
		out += static_cast<char>('0'+(b&7));
		return true;
	}
}

} // namespace

// Quotes and backslashes are handled apart, as they are printable and would otherwise pass
// unescaped. With escape_high false, bytes of 128 and above are copied, which leaves UTF-8 text
// readable.
std::string c_escape(const std::string& s, bool escape_high)
{
	std::string result;
	result.reserve(s.size());
	for(char c: s)
	{
		unsigned char b = static_cast<unsigned char>(c);
		if(c=='"' || c=='\'' || c=='\\')
		{
			result += '\\';
			result += c;
		}
		else if(!((b<128 || escape_high) && append_unprintable(result, b)))
			result += c;
	}
	return result;
}

std::string escape_unprintable(const std::string& s)
{
	std::string result;
	result.reserve(s.size());
	for(char c: s)
		if(!append_unprintable(result, static_cast<unsigned char>(c)))
			result += c;
	return result;
}

std::string shorten_word(const std::string& s)
{
	if(s.size()<=200)
		return s;
	return s.substr(0, 64)+"... ("+std::to_string(s.size())+" bytes)";
}

std::string c_unescape_located(const std::string& s)
{
	std::string result;
	result.reserve(s.size());
	for(std::string::size_type i=0; i<s.size(); ++i)
	{
		if(s[i]!='\\')
		{
			result += s[i];
			continue;
		}
		const std::string::size_type backslash = i;
		// The escape as written, cut to the bytes its kind takes.
		auto bad = [&](std::size_t length){ return bad_escape(s.substr(backslash, length), backslash); };
		// A lone backslash at the end has no kind and counts as bad, unlike a digit escape cut
		// short.
		if(++i==s.size())
			throw bad(1);

		char c = s[i];
		switch(c)
		{
		case '"': case '\'': case '\\': result += c; break;
		case 'a': result += '\a'; break;
		case 'b': result += '\b'; break;
		case 'f': result += '\f'; break;
		case 'n': result += '\n'; break;
		case 'r': result += '\r'; break;
		case 't': result += '\t'; break;
		case 'v': result += '\v'; break;
		case 'x':
		{
			// An escape cut off by the end of the text is dropped.
			if(i+2>=s.size())
				return result;
			int hi = std::isxdigit(static_cast<unsigned char>(s[i+1]));
			int lo = std::isxdigit(static_cast<unsigned char>(s[i+2]));
			if(!hi || !lo)
				throw bad(4);
			// Both digits have been checked, so stoi cannot throw here and the value is at most
			// 255.
			result += static_cast<char>(std::stoi(s.substr(i+1, 2), nullptr, 16));
			i += 2;
			break;
		}
		default:
			// The first of three octal digits stops at 3, which keeps the value within a byte:
			// \377 is 255, while \400 is rejected. \101 gives 64+0+1 = 65.
			if(c<'0' || c>'3')
				throw bad(2);
			if(i+2>=s.size())
				return result;
			if(!is_octal(s[i+1]) || !is_octal(s[i+2]))
				throw bad(4);
			result += static_cast<char>(((c-'0')<<6) | ((s[i+1]-'0')<<3) | (s[i+2]-'0'));
			i += 2;
		}
	}
	return result;
}

// Steps over whole escapes, so the second backslash of an escaped pair is not taken for a new
// start. In ab\x4, five bytes long, the backslash is at 2 and 2+3 reaches the size, so 2 is
// returned.
std::string::size_type find_cut_escape(const std::string& s)
{
	for(std::string::size_type i=0; i<s.size(); ++i)
		if(s[i]=='\\')
		{
			char c = (i+1<s.size() ? s[i+1] : 0);
			bool with_digits = (c=='x' || (c>='0' && c<='3'));
			if(with_digits && i+3>=s.size())
				return i;
			i += (with_digits ? 3 : 1);
		}
	return std::string::npos;
}

std::string c_unescape(const std::string& s)
{
	try
	{
		return c_unescape_located(s);
	}
	catch(const bad_escape&)
	{
		// Callers that catch it by class expect exactly the plain one.
		throw std::invalid_argument("c_unescape");
	}
}

namespace {

/// Fields between separators found by find(start) → (position, separator length); empty ones dropped.
template<typename Find>
std::vector<std::string> split_dropping_empty(const std::string& s, int max_split, Find find)
{
	std::vector<std::string> result;
	std::string::size_type start = 0;
	while(start<s.size())
	{
		auto [sep, sep_len] = find(start);
		if(sep!=start)
		{
			// The limit counts stored fields, not skipped empty ones, and once it is reached the
			// rest is kept whole: a,,b,c split at commas with a limit of 1 gives a and b,c.
			if(max_split>=0 && result.size()>=static_cast<std::size_t>(max_split))
			{
				result.push_back(s.substr(start));
				break;
			}
			result.push_back(s.substr(start, sep==std::string::npos ? std::string::npos : sep-start));
		}
		if(sep==std::string::npos)
			break;
		start = sep+sep_len;
	}
	return result;
}

// Adjacent separators give an empty field between them, and a trailing one gives an empty last
// field: "a,,b," yields a, an empty string, b and an empty string. An empty s yields no fields at
// all, not one empty field.
std::vector<std::string> split_keeping_empty(const std::string& s, const std::string& separator, int max_split)
{
	std::vector<std::string> result;
	if(s.empty())
		return result;
	std::string::size_type start = 0;
	while(true)
	{
		if(max_split>=0 && result.size()>=static_cast<std::size_t>(max_split))
		{
			result.push_back(s.substr(start));
			break;
		}
		std::string::size_type sep = s.find(separator, start);
		result.push_back(s.substr(start, sep==std::string::npos ? std::string::npos : sep-start));
		if(sep==std::string::npos)
			break;
		start = sep+separator.size();
		if(start==s.size())
		{
			result.emplace_back();
			break;
		}
	}
	return result;
}

void check_separator(const std::string& separator, const char* function)
{
	// An empty separator would make no progress.
	if(separator.empty())
		throw std::invalid_argument(function);
}

} // namespace

std::vector<std::string> split(const std::string& s, const std::string& separators, int max_split)
{
	// Any one byte of the set separates, hence the length of 1; an empty set is never found, so a
	// non-empty s comes back whole and no check is needed.
	return split_dropping_empty(s, max_split, [&](std::string::size_type start) {
		return std::make_pair(s.find_first_of(separators, start), std::string::size_type(1));
	});
}

std::vector<std::string> split(const std::string& s, char separator, int max_split)
{
	return split(s, std::string(1, separator), max_split);
}

std::vector<std::string> split_by_string(const std::string& s, const std::string& separator, int max_split)
{
	check_separator(separator, "split_by_string");
	return split_dropping_empty(s, max_split, [&](std::string::size_type start) {
		return std::make_pair(s.find(separator, start), separator.size());
	});
}

std::vector<std::string> split_keep_empty(const std::string& s, const std::string& separator, int max_split)
{
	check_separator(separator, "split_keep_empty");
	return split_keeping_empty(s, separator, max_split);
}

std::vector<std::string> split_keep_empty(const std::string& s, char separator, int max_split)
{
	return split_keeping_empty(s, std::string(1, separator), max_split);
}

} // namespace Qor
