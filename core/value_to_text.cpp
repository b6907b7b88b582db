/*
 * Turns integers, floating-point numbers, booleans and text into the result string of a
 * ConversionBuffer, following its FormatSpec. Integers are split into sign and magnitude for
 * int_to_str, which also writes the exponents of floats. Floats are scaled to a leading digit,
 * given a digit plan that includes rounding, and then written digit by digit. Zero fill is applied
 * here because it belongs between sign and digits; other padding is added here only for infinities
 * and NaN.
 */
#include "core/format.h"
#include "core/detail/x87.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace Qor {

namespace {

const char lower_digits[] = "0123456789abcdef";
const char upper_digits[] = "0123456789ABCDEF";

// The CHARACTER kind takes the value as a character code; other kinds print it as a number.
template<typename T>
void integer_to_buffer(ConversionBuffer& buf, T value)
{
	const FormatSpec& spec = buf.get_spec();
	if(spec.kind==FormatSpec::CHARACTER)
	{
		buf.set_result(std::string(1, static_cast<char>(value)));
		return;
	}

	using Unsigned = std::make_unsigned_t<T>;
	bool negative = false;
	if constexpr(std::is_signed_v<T>)
		negative = (value<0);
	// Negating in the unsigned type keeps the most negative value printable.
	Unsigned magnitude = (negative ? Unsigned(Unsigned(0)-Unsigned(value)) : Unsigned(value));
	buf.set_result(int_to_str(magnitude, negative, spec));
}

// Only the NUMERIC kind is refused. An rvalue string is forwarded, so its storage can be reused.
template<typename S>
void text_to_buffer(ConversionBuffer& buf, S&& value)
{
	if(buf.get_spec().kind==FormatSpec::NUMERIC)
		throw format_mismatch("string conversion with numeric format");
	buf.set_result(std::forward<S>(value));
}

// Tells the digit loop of float_to_buffer what to write. The leading zeros count towards n:
// 0.00123 in GENERAL mode with precision 6 has n 9, ip 1 and zeros 3.
struct DigitPlan
{
	int n;      // digits in all
	int ip;     // digits before the point
	int zeros;  // leading zeros written without consuming the value
	bool exponent_form;
};

/// Decimal exponent and the value scaled to [1, 10) (or left alone below 1 in FIXED mode).
void scale(long double a, FormatSpec::FloatMode mode, int& e, long double& m)
{
	e = 0;
	if(a==0)
		m = 0;
	else if(a>=10)
	{
		// Finds the largest power of ten not above a, then divides once: 12345 gives p 10000, e 4
		// and m 1.2345.
		long double p = 10;
		e = 1;
		while(a>=p*10)
		{
			p *= 10;
			++e;
		}
		m = a/p;
	}
	else if(a>=1 || mode==FormatSpec::FIXED)
		m = a;
	else
	{
		// Multiplies the original value by a growing power until it reaches 1: 0.00123 takes three
		// steps, giving e -3 and m 1.23.
		long double q = 1;
		do
		{
			// Below the normal range the multiplier would overflow to infinity; fold it in first.
			if(q>LDBL_MAX/10)
			{
				a *= q;
				q = 1;
			}
			q *= 10;
			--e;
			m = a*q;
		} while(m<1);
	}
}

/// 10 to the n as powl computes it; the common exponents come from a table filled by powl itself.
long double power_of_ten(int n)
{
	// Filled once, on the first call; exponents outside 0 to 47 go to powl directly.
	static const auto table = [] {
		std::array<long double, 48> t;
		for(int i=0; i<static_cast<int>(t.size()); ++i)
			t[i] = powl(10.0L, i);
		return t;
	}();
	return (n>=0 && n<static_cast<int>(table.size()) ? table[n] : powl(10.0L, n));
}

long double round_at(long double m, int n)
{
	return m+5/power_of_ten(n);
}

// Chooses the layout and rounds m into v. Rounding may carry v to 10 or more; each mode then
// divides v by ten and shifts the point or exponent to match. The caller must use e as updated
// here.
DigitPlan plan_digits(const FormatSpec& spec, long double a, long double m, int& e, long double& v)
{
	DigitPlan plan = { 0, 1, 0, false };
	switch(spec.floatmode)
	{
	case FormatSpec::FIXED:
		// For 123.456 with precision 2, ip is 3 and n is 5; v becomes 1.23461 and prints as
		// 123.46.
		plan.ip = (a<10 ? 1 : e+1);
		plan.n = spec.precision+plan.ip;
		v = round_at(m, plan.n);
		if(v>=10)
		{
			// The carry adds an integer digit and keeps the decimals: 9.996 with precision 2
			// becomes 10.00.
			v /= 10;
			++plan.n;
			++plan.ip;
		}
		break;

	case FormatSpec::SCIENTIFIC:
		plan.exponent_form = true;
		plan.n = spec.precision+1;
		v = round_at(m, plan.n);
		if(v>=10)
		{
			v /= 10;
			++e;
		}
		break;

	case FormatSpec::GENERAL:
	{
		// Precision counts significant digits here, and zero is taken as one.
		int p = (spec.precision ? spec.precision : 1);
		// Judged on the exponent before rounding; a carry that reaches p is handled below.
		plan.exponent_form = (e<-4 || e>=p);
		if(!plan.exponent_form)
		{
			if(e>=0)
				plan.ip = e+1;
			else
				plan.zeros = -e;
		}
		v = round_at(m, p);
		plan.n = p+plan.zeros;
		if(v>=10)
		{
			v /= 10;
			++e;
			if(e==p)
			{
				// The carry needs one digit more than the precision allows: 99.9 with precision 2
				// becomes 1e+02.
				plan.exponent_form = true;
				plan.ip = 1;
				plan.zeros = 0;
				plan.n = p;
			}
			else if(plan.exponent_form)
				plan.n = p;
			else if(plan.zeros==0)
			{
				++plan.ip;
				plan.n = p;
			}
			else
			{
				// The carried digit takes the place of a leading zero: 0.0999 with precision 2
				// goes from two zeros to one and ends as 0.1.
				--plan.zeros;
				plan.n = p+plan.zeros;
			}
		}
		break;
	}
	}
	return plan;
}

void float_to_buffer(ConversionBuffer& buf, long double value)
{
	const FormatSpec& spec = buf.get_spec();
	if(spec.kind==FormatSpec::CHARACTER)
		throw format_mismatch("floating-point conversion with character format");

	// Must come before scaling, whose loops need a finite number. Padding is with spaces whatever
	// the fill, so zeros never precede inf or nan.
	if(std::isnan(value) || std::isinf(value))
	{
		std::string text;
		if(std::isinf(value) && value<0)
			text = "-";
		else if(spec.showpos)
			text = "+";
		text += (std::isnan(value) ? (spec.uppercase ? "NAN" : "nan") : (spec.uppercase ? "INF" : "inf"));
		if(static_cast<int>(text.size())<spec.width)
			text.insert(0, spec.width-text.size(), ' ');
		buf.set_result(text);
		return;
	}

	// Negative zero does not compare below zero and gets no minus sign.
	const char* sign = (value<0 ? "-" : spec.showpos ? "+" : "");
	long double a = fabsl(value);

	int e;
	long double m;
	scale(a, spec.floatmode, e, m);

	long double v = 0;
	DigitPlan plan = plan_digits(spec, a, m, e, v);

	std::string text;
	// The extra 8 cover a sign, the point and an exponent such as e+4932.
	text.reserve(std::max(plan.n+8, spec.width));
	bool point = false;
	int zeros = plan.zeros;
	for(int i=0; i<plan.n; ++i)
	{
		if(i==plan.ip)
		{
			text += '.';
			point = true;
		}
		if(zeros>0)
		{
			text += '0';
			--zeros;
		}
		else
		{
			// The integer part by comparison: truncating a long double switches the x87
			// rounding mode twice per digit. v is never negative here.
			int d = 0;
			while(v>=d+1)
				++d;
			text += static_cast<char>('0'+d);
			// Removes the digit just written and brings the next one into the units place.
			v = (v-d)*10;
		}
	}

	if(spec.showpoint)
	{
		if(!point)
			text += '.';
	}
	else if(spec.floatmode==FormatSpec::GENERAL && point)
	{
		// Guarded by point, so that the zeros of an integer such as 100 are kept.
		text.erase(text.find_last_not_of('0')+1);
		if(text.back()=='.')
			text.pop_back();
	}

	if(plan.exponent_form)
	{
		// Width 3 includes the sign: exponent 5 is written +05, and 100 is written +100.
		FormatSpec exp_spec;
		exp_spec.showpos = true;
		exp_spec.fill = '0';
		exp_spec.width = 3;
		text += (spec.uppercase ? 'E' : 'e');
		text += int_to_str(static_cast<unsigned>(e<0 ? -e : e), e<0, exp_spec);
	}

	int sign_len = static_cast<int>(std::char_traits<char>::length(sign));
	// Pads before the sign is inserted, so that the zeros follow it: -1.5 in width 6 becomes
	// -001.5.
	if(spec.fill=='0' && sign_len+static_cast<int>(text.size())<spec.width)
		text.insert(0, spec.width-sign_len-text.size(), '0');

	text.insert(0, sign);
	buf.set_result(std::move(text));
}

} // namespace

// Base 0 means 10; bases outside 2 to 16 throw. Of the width, only zero fill is honoured here.
std::string int_to_str(unsigned long long magnitude, bool negative, const FormatSpec& spec)
{
	unsigned base = (spec.base==0 ? 10 : spec.base);
	if(base<2 || base>16)
		throw std::invalid_argument("int_to_str");
	const char* table = (spec.uppercase ? upper_digits : lower_digits);

	// Digits go backwards into one scratch buffer: 64 binary digits, a sign and a prefix at most,
	// or the field width when that is larger.
	// A negative width (a spec filled in by hand) counts as none; the usual case stays on the stack.
	const std::string::size_type width = (spec.width>0 ? spec.width : 0);
	std::string::size_type size = std::max<std::string::size_type>(67, width);
	char local[67];
	std::unique_ptr<char[]> wide;
	char* scratch = local;
	if(size>sizeof(local))
	{
		wide.reset(new char[size]);
		scratch = wide.get();
	}
	std::string::size_type pos = size;

	// Runs at least once, so that zero yields a digit.
	do
	{
		scratch[--pos] = table[magnitude%base];
		magnitude /= base;
	} while(magnitude);
	std::string::size_type n_digits = size-pos;
	// Zero gets no base prefix, which also keeps octal zero from becoming 00.
	bool zero = (n_digits==1 && scratch[pos]=='0');

	const char* prefix = "";
	if(spec.showbase && !zero)
	{
		if(base==2)
			prefix = (spec.uppercase ? "0B" : "0b");
		else if(base==16)
			prefix = (spec.uppercase ? "0X" : "0x");
		else if(base==8)
			prefix = "0";
	}
	std::string::size_type prefix_len = std::char_traits<char>::length(prefix);
	char sign = (negative ? '-' : spec.showpos ? '+' : 0);

	if(spec.fill=='0')
	{
		// Zeros go between prefix and digits: 255 in base 16 with prefix and width 8 gives
		// 0x0000ff.
		std::string::size_type used = (sign ? 1 : 0)+prefix_len+n_digits;
		for(; used<width; ++used)
			scratch[--pos] = '0';
	}
	for(std::string::size_type i=prefix_len; i-->0; )
		scratch[--pos] = prefix[i];
	if(sign)
		scratch[--pos] = sign;

	return std::string(scratch+pos, size-pos);
}

// Going through signed char gives the same number whether or not plain char is signed on the
// platform.
void operator<<(ConversionBuffer& buf, char value)
{
	if(buf.get_spec().kind==FormatSpec::NUMERIC)
		integer_to_buffer(buf, static_cast<signed char>(value));
	else
		buf.set_result(std::string(1, value));
}

void operator<<(ConversionBuffer& buf, signed char value) { integer_to_buffer(buf, value); }
void operator<<(ConversionBuffer& buf, short value) { integer_to_buffer(buf, value); }
void operator<<(ConversionBuffer& buf, int value) { integer_to_buffer(buf, value); }
void operator<<(ConversionBuffer& buf, long value) { integer_to_buffer(buf, value); }
void operator<<(ConversionBuffer& buf, long long value) { integer_to_buffer(buf, value); }
void operator<<(ConversionBuffer& buf, unsigned char value) { integer_to_buffer(buf, value); }
void operator<<(ConversionBuffer& buf, unsigned short value) { integer_to_buffer(buf, value); }
void operator<<(ConversionBuffer& buf, unsigned int value) { integer_to_buffer(buf, value); }
void operator<<(ConversionBuffer& buf, unsigned long value) { integer_to_buffer(buf, value); }
void operator<<(ConversionBuffer& buf, unsigned long long value) { integer_to_buffer(buf, value); }

void operator<<(ConversionBuffer& buf, bool value)
{
	if(buf.get_spec().kind==FormatSpec::STRING)
		buf.set_result(value ? "true" : "false");
	else
		buf.set_result(value ? "1" : "0");
}

// Widening float or double to long double is exact, so one routine serves all three types.
void operator<<(ConversionBuffer& buf, float value) { float_to_buffer(buf, Detail::empty_x87_registers(value)); }
void operator<<(ConversionBuffer& buf, double value) { float_to_buffer(buf, Detail::empty_x87_registers(value)); }

void operator<<(ConversionBuffer& buf, long double value) { float_to_buffer(buf, Detail::empty_x87_registers(value)); }

void operator<<(ConversionBuffer& buf, const std::string& value) { text_to_buffer(buf, value); }

void operator<<(ConversionBuffer& buf, const char* value)
{
	// std::string refuses a null pointer with the standard library's logic_error.
	text_to_buffer(buf, std::string(value));
}

} // namespace Qor
