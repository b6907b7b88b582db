/*
 * Turns printf-style format texts into output, one value at a time. A FormatBuilder copies literal
 * text until it reaches a conversion, next_spec() cuts that out and has FormatSpec parse it, and a
 * ConversionBuffer pads the converted value to the field width before it is appended. The position
 * in the format text carries the state between these steps, so next_spec() and append() must
 * alternate. Malformed conversions and a wrong number of values end in format_error.
 */
#include "core/format.h"

#include <cctype>
#include <cstring>
#include <ostream>
#include <utility>

namespace Qor {

namespace {

// Far above any real field, low enough that a typo cannot ask for gigabytes of padding or digits.
const int max_field = 4096;

/// Reads the decimal digits at i into a width or precision; more than max_field is refused.
int parse_field(const char*& i, const char* conversion)
{
	int value = 0;
	for(; std::isdigit(static_cast<unsigned char>(*i)); ++i)
	{
		// Checked after each digit, value never exceeds 4096*10+9 = 40969, so the int cannot
		// overflow however many digits follow.
		value = value*10+(*i-'0');
		if(value>max_field)
			throw format_error(conversion);
	}
	return value;
}

} // namespace

void FormatSpec::parse(const char* conversion)
{
	const char* i = conversion;
	if(*i=='%')
		++i;

	for(;; ++i)
	{
		if(*i=='#')
		{
			showbase = true;
			showpoint = true;
		}
		else if(*i=='0')
			fill = '0';
		else if(*i=='-')
			align = LEFT;
		else if(*i=='+')
			showpos = true;
		else
			break;
	}
	// Done after all flags are read, so '-' beats '0' in either order: "%-05d" and "%0-5d" both
	// pad with spaces.
	if(align==LEFT)
		fill = ' ';

	width = parse_field(i, conversion);

	// A dot without digits gives precision 0; the default of 6 stays only when there is no dot.
	if(*i=='.')
		precision = parse_field(++i, conversion);

	kind = NUMERIC;
	switch(*i)
	{
	case 'd': case 'u': base = 10; break;
	case 'i': base = 0; break;
	case 'o': base = 8; break;
	case 'x': case 'X': base = 16; break;
	case 'b': base = 2; break;
	case 'p': case 'P': base = 16; showbase = true; break;
	case 'f': case 'F': floatmode = FIXED; break;
	case 'e': case 'E': floatmode = SCIENTIFIC; break;
	case 'g': case 'G': floatmode = GENERAL; break;
	case 'c': kind = CHARACTER; break;
	case 's': kind = STRING; break;
	default: throw format_error(conversion);
	}
	// strchr would also find the terminating zero, but the switch has already refused an empty
	// conversion letter.
	if(std::strchr("EFGPX", *i))
		uppercase = true;

	if(i[1])
		throw format_error(conversion);
}

void FormatSpec::apply(std::ostream& out) const
{
	std::ios_base::fmtflags flags = std::ios_base::fmtflags();
	if(uppercase)
		flags |= std::ios_base::uppercase;
	if(showpos)
		flags |= std::ios_base::showpos;
	if(showpoint)
		flags |= std::ios_base::showpoint;
	if(showbase)
		flags |= std::ios_base::showbase;

	// Zeros go between sign and digits: -5 in width 5 becomes -0005.
	if(fill=='0')
		flags |= std::ios_base::internal;
	else if(align==RIGHT)
		flags |= std::ios_base::right;
	else
		flags |= std::ios_base::left;

	if(floatmode==SCIENTIFIC)
		flags |= std::ios_base::scientific;
	else if(floatmode==FIXED)
		flags |= std::ios_base::fixed;

	if(base==16)
		flags |= std::ios_base::hex;
	else if(base==8)
		flags |= std::ios_base::oct;
	else
		flags |= std::ios_base::dec;

	out.flags(flags);
	out.fill(static_cast<char>(fill));
	out.width(width);
	out.precision(precision);
}


ConversionBuffer::ConversionBuffer(const FormatSpec& s):
	spec(s)
{ }

ConversionBuffer::ConversionBuffer(std::string input, const FormatSpec& s):
	spec(s),
	filled(true),
	text(std::move(input))
{ }

void ConversionBuffer::set_result(std::string&& result)
{
	// The common case, a text at least as wide as the field, is taken over without a copy.
	std::string::size_type width = (spec.width>0 ? spec.width : 0);
	if(result.size()<width)
		return set_result(static_cast<const std::string&>(result));
	filled = true;
	text = std::move(result);
}

// Pads but never cuts: "ab" in width 5, aligned right, gets 5-2 = 3 fill characters in front.
void ConversionBuffer::set_result(const std::string& result)
{
	filled = true;
	std::string::size_type width = (spec.width>0 ? spec.width : 0);
	if(result.size()>=width)
		text = result;
	else if(spec.align==FormatSpec::RIGHT)
		text = std::string(width-result.size(), static_cast<char>(spec.fill))+result;
	else
		text = result+std::string(width-result.size(), static_cast<char>(spec.fill));
}

const std::string& ConversionBuffer::get() const
{
	if(!filled)
		throw lexical_error("conversion not performed");
	return text;
}


FormatBuilder::FormatBuilder(const std::string& format_text):
	fmt(format_text)
{
	advance();
}

// Leaves pos either at the end or just past a single '%'. For "a%%b%d" it outputs "a%b" and stops
// at 5, on the 'd'.
void FormatBuilder::advance()
{
	while(pos<fmt.size())
	{
		std::string::size_type percent = fmt.find('%', pos);
		if(percent==std::string::npos)
			percent = fmt.size();
		out.append(fmt, pos, percent-pos);
		pos = percent;
		if(pos==fmt.size())
			return;

		if(pos+1==fmt.size())
			throw format_error("Malformed format string");
		if(fmt[pos+1]=='%')
		{
			out += '%';
			pos += 2;
		}
		else
		{
			++pos;
			return;
		}
	}
}

FormatSpec FormatBuilder::next_spec()
{
	if(pos>=fmt.size())
		throw format_error("Too many arguments for format");

	std::string::size_type end = pos;
	// The first letter ends the conversion, so "%ld" is cut at 'l', which parse() refuses.
	while(end<fmt.size() && !std::isalpha(static_cast<unsigned char>(fmt[end])))
		++end;
	if(end==fmt.size())
		throw format_error("Malformed format string");

	std::string conversion = fmt.substr(pos, end+1-pos);
	pos = end+1;

	FormatSpec spec;
	spec.parse(conversion.c_str());
	return spec;
}

const std::string& FormatBuilder::result() const
{
	if(pos<fmt.size())
		throw format_error("Too few arguments for format");
	return out;
}

} // namespace Qor
