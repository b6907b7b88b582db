#include "core/lexical_cast.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include "core/detail/x87.h"
#include "core/string_utils.h"

namespace Qor {

namespace {

int digit_value(char c)
{
	if(c>='0' && c<='9')
		return c-'0';
	if(c>='a' && c<='f')
		return c-'a'+10;
	if(c>='A' && c<='F')
		return c-'A'+10;
	return -1;
}

/// Position after one leading sign; a sign with nothing behind it is no number.
std::string::size_type skip_sign(const std::string& text, bool& negative, const char* what)
{
	negative = (text[0]=='-');
	std::string::size_type i = (negative || text[0]=='+' ? 1 : 0);
	if(i==text.size())
		throw lexical_error(format("conversion of '%s' to %s", shorten_word(text), what));
	return i;
}

/// A positive normal extended value as its 64-bit significand m and unbiased exponent e: m*2^(e-63).
struct Extended
{
	std::uint64_t m;
	int e;
};

// The x87 layout: the significand with its explicit leading bit, then sign and biased exponent.
constexpr int exponent_bias = 16383;

/// False for zero, denormals, infinities, NaNs and negative values.
bool split(long double a, Extended& v)
{
	unsigned char bytes[sizeof(long double)];
	std::memcpy(bytes, &a, sizeof(a));
	std::uint16_t sign_exponent;
	std::memcpy(&v.m, bytes, 8);
	std::memcpy(&sign_exponent, bytes+8, 2);
	if(sign_exponent==0 || sign_exponent>=0x7fff)
		return false;
	v.e = sign_exponent-exponent_bias;
	return true;
}

long double join(const Extended& v)
{
	unsigned char bytes[sizeof(long double)] = { };
	const std::uint16_t sign_exponent = static_cast<std::uint16_t>(v.e+exponent_bias);
	std::memcpy(bytes, &v.m, 8);
	std::memcpy(bytes+8, &sign_exponent, 2);
	long double a;
	std::memcpy(&a, bytes, sizeof(a));
	return a;
}

/// v*10 rounded to nearest, ties to even, as the FPU rounds it: m*5 has 66 or 67 bits.
void multiply_by_ten(Extended& v)
{
	const unsigned __int128 n = static_cast<unsigned __int128>(v.m)*5;
	const int t = (n>>66 ? 3 : 2);
	std::uint64_t q = static_cast<std::uint64_t>(n>>t);
	const unsigned rest = static_cast<unsigned>(n)&((1u<<t)-1);
	const unsigned half = 1u<<(t-1);
	v.e += t+1;
	if(rest>half || (rest==half && (q&1)))
	{
		if(++q==0)
		{
			q = std::uint64_t(1)<<63;
			++v.e;
		}
	}
	v.m = q;
}

/// v/10 rounded to nearest: the 64-bit quotient of n = m*2^s by 5, s being 3 or 2, whichever keeps
/// the leading bit. With n = high*2^64+low and 2^64 = 5*c+1, n = 5*(high*c+low/5)+high+low%5, where
/// the last sum is below 10. A remainder of 0 to 4 fifths is never a tie, and rounding up never
/// carries out of 64 bits.
void divide_by_ten(Extended& v)
{
	constexpr std::uint64_t c = 0x3333333333333333u;
	const int s = (v.m<0xA000000000000000u ? 3 : 2);
	const std::uint64_t low = v.m<<s;
	const std::uint64_t high = v.m>>(64-s);
	const std::uint64_t low_quotient = low/5;
	unsigned rest = static_cast<unsigned>(high+(low-low_quotient*5));
	std::uint64_t q = high*c+low_quotient;
	if(rest>=5)
	{
		++q;
		rest -= 5;
	}
	v.m = q+(rest>=3);
	v.e -= s+1;
}

/// a*10^x for a>=0, one rounded extended-precision step per unit of x. The steps run on the integer
/// significand, where they cost a fraction of an x87 multiply or divide, while the value stays well
/// inside the normal range; the FPU takes the rest, towards infinity or through the denormals.
long double scale_by_ten(long double a, long long x)
{
	Extended v;
	if(x!=0 && split(a, v))
	{
		constexpr int margin = 16370;
		for(; x>0 && v.e<margin; --x)
			multiply_by_ten(v);
		for(; x<0 && v.e>-margin; ++x)
			divide_by_ten(v);
		a = join(v);
	}
	// Stop once the value can no longer change.
	for(; x>0 && a!=0 && a<=std::numeric_limits<long double>::max(); --x)
		a *= 10;
	for(; x<0 && a!=0; ++x)
		a /= 10;
	return a;
}

/** The double nearest to u/10^k for u below 2^53 and k from 1 to 22, where it is also what k
divisions in extended precision and a rounding to double give: false when the exact quotient lies
so near the middle between two doubles that the steps' error might carry it across. */
bool divide_exactly(std::uint64_t u, int k, double& result)
{
	static const double powers[23] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
		1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
	// Both operands are exact, so one division rounds correctly.
	const double p = powers[k];
	const double v = static_cast<double>(u);
	const double q = v/p;
	std::uint64_t bits;
	std::memcpy(&bits, &q, sizeof(q));
	// Zero, and powers of two, whose gap below is narrower, take the long way.
	if(!(bits&((std::uint64_t(1)<<52)-1)))
		return false;
	// q*p-v is exact for a correctly rounded quotient; |q-u/10^k| is its magnitude divided by p.
	const double rest = std::fabs(std::fma(q, p, -v));
	const int exponent = static_cast<int>(bits>>52);
	// 2^(exponent-1076) built directly: u>0 and k<=22 keep the quotient far above the denormals.
	const std::uint64_t half_gap_bits = static_cast<std::uint64_t>(exponent-53)<<52;
	double half_gap;
	std::memcpy(&half_gap, &half_gap_bits, sizeof(half_gap));
	/* Each step is off by at most 2^-64 of its value, so the extended result lies within
	(k+1)*2^-64 of u/10^k relative to it; one more unit covers the rounding of this comparison. */
	if(!(half_gap*p-rest>(k+2)*0x1p-64*v))
		return false;
	result = q;
	return true;
}

template<typename T>
T parse_integer(const std::string& text, int base)
{
	constexpr bool is_signed = std::is_signed_v<T>;
	constexpr int bits = std::numeric_limits<std::make_unsigned_t<T>>::digits;

	if(text.empty())
		throw lexical_error("conversion of '' to integer");
	if(!is_signed && text[0]=='-')
		throw lexical_error(format("conversion of '%s' to unsigned integer", shorten_word(text)));

	bool negative = false;
	std::string::size_type i = skip_sign(text, negative, "integer");

	if(base==0)
	{
		if(text[i]!='0')
			base = 10;
		else if(i+1==text.size())
			return 0;
		else if(text[i+1]=='x' || text[i+1]=='X')
		{
			base = 16;
			i += 2;
		}
		else if(text[i+1]=='b' || text[i+1]=='B')
		{
			base = 2;
			i += 2;
		}
		else
		{
			base = 8;
			++i;
		}
	}

	// The magnitude in the unsigned type, so that the most negative value fits too.
	using U = std::make_unsigned_t<T>;
	const U limit = (negative ? static_cast<U>(std::numeric_limits<T>::max())+1 : std::numeric_limits<U>::max()>>(is_signed ? 1 : 0));
	U magnitude = 0;
	const U ubase = static_cast<U>(base);
	for(; i<text.size(); ++i)
	{
		int digit = digit_value(text[i]);
		if(digit<0 || digit>=base)
			throw lexical_error(format("conversion of '%s' to integer (base-%d)", shorten_word(text), static_cast<T>(base)));
		// The overflow checks of the compiler cost less than a division per digit.
		U next;
		if(__builtin_mul_overflow(magnitude, ubase, &next) || __builtin_add_overflow(next, static_cast<U>(digit), &next) || next>limit)
			throw lexical_error(format("conversion of '%s' to %d-bit integer", shorten_word(text), static_cast<T>(bits)));
		magnitude = next;
	}
	return static_cast<T>(negative ? static_cast<U>(-magnitude) : magnitude);
}

template<typename T>
void read_integer(const ConversionBuffer& buf, T& value)
{
	const std::string& text = buf.get();
	value = parse_integer<T>(text, buf.get_spec().base);
}

template<typename T>
void read_float(const ConversionBuffer& buf, T& value)
{
	const std::string& text = buf.get();
	if constexpr(std::is_same_v<T, double>)
		if(read_short_decimal(text, value))
			return;
	if(text.empty())
		throw lexical_error("conversion of '' to floating-point");
	Detail::empty_x87_registers();

	bool negative = false;
	std::string::size_type i = skip_sign(text, negative, "floating-point");

	// While the digits fit in 64 bits, a*10+digit is exact in the extended type too, so an
	// integer accumulator gives the same value without a floating-point step per digit.
	unsigned long long u = 0;
	bool in_integer = true;
	long double a = 0;
	long long x = 0;
	bool point = false;
	for(; i<text.size(); ++i)
	{
		char c = text[i];
		if(c>='0' && c<='9')
		{
			if(in_integer && u<=(std::numeric_limits<unsigned long long>::max()-9)/10)
				u = u*10+(c-'0');
			else
			{
				if(in_integer)
				{
					a = static_cast<long double>(u);
					in_integer = false;
				}
				a = a*10+(c-'0');
			}
			if(point)
				--x;
		}
		else if(c=='.')
		{
			if(point)
				throw lexical_error(format("conversion of '%s' to floating-point", shorten_word(text)));
			point = true;
		}
		else if(c=='e' || c=='E')
		{
			x += parse_integer<int>(text.substr(i+1), 10);
			break;
		}
		else
			throw lexical_error(format("conversion of '%s' to floating-point", shorten_word(text)));
	}

	if constexpr(std::is_same_v<T, double>)
	{
		double quotient;
		if(in_integer && x<0 && x>=-22 && u<(std::uint64_t(1)<<53) && divide_exactly(u, static_cast<int>(-x), quotient))
		{
			value = (negative ? -quotient : quotient);
			return;
		}
	}

	if(in_integer)
		a = static_cast<long double>(u);

	a = scale_by_ten(a, x);
	if(negative)
		a = -a;
	value = static_cast<T>(a);
}

} // namespace

bool read_short_decimal(std::string_view text, double& value)
{
	const char* p = text.data();
	const char* end = p+text.size();
	const bool negative = (p!=end && *p=='-');
	if(negative || (p!=end && *p=='+'))
		++p;
	std::uint64_t u = 0;
	bool digits = false;
	// Leading zeros do not count: they leave u as it is.
	int significant = 0;
	int x = 0;
	bool point = false;
	for(; p!=end; ++p)
	{
		const unsigned d = static_cast<unsigned>(*p-'0');
		if(d<10)
		{
			u = u*10+d;
			digits = true;
			significant += (significant || d);
			x -= point;
		}
		else if(*p=='.' && !point)
			point = true;
		else
			return false;
	}
	// Up to 19 digits u holds them as the full conversion does, without a floating-point step.
	if(!digits || significant>19)
		return false;
	double v;
	if(!x || !u)
		v = static_cast<double>(u);
	else if(x<-22 || u>=(std::uint64_t(1)<<53) || !divide_exactly(u, -x, v))
		return false;
	value = (negative ? -v : v);
	return true;
}

void operator>>(const ConversionBuffer& buf, std::string& value)
{
	const std::string& text = buf.get();
	if(buf.get_spec().kind==FormatSpec::NUMERIC)
		throw format_mismatch("string conversion with numeric format");
	value = text;
}

void operator>>(const ConversionBuffer& buf, bool& value)
{
	const std::string& text = buf.get();
	if(text=="1" || text=="on" || text=="yes" || text=="true")
		value = true;
	else if(text=="0" || text=="off" || text=="no" || text=="false")
		value = false;
	else if(text.empty())
		throw lexical_error("conversion of '' to boolean");
	else
		throw lexical_error(format("conversion of '%s' to boolean", shorten_word(text)));
}

void operator>>(const ConversionBuffer& buf, char& value)
{
	const std::string& text = buf.get();
	if(buf.get_spec().kind==FormatSpec::NUMERIC)
	{
		value = static_cast<char>(parse_integer<signed char>(text, buf.get_spec().base));
		return;
	}
	if(text.empty())
		throw lexical_error("conversion of '' to character");
	if(text.size()>1)
		throw lexical_error(format("conversion of '%s' to character", shorten_word(text)));
	value = text[0];
}

void operator>>(const ConversionBuffer& buf, signed char& value) { read_integer(buf, value); }
void operator>>(const ConversionBuffer& buf, short& value) { read_integer(buf, value); }
void operator>>(const ConversionBuffer& buf, int& value) { read_integer(buf, value); }
void operator>>(const ConversionBuffer& buf, long& value) { read_integer(buf, value); }
void operator>>(const ConversionBuffer& buf, long long& value) { read_integer(buf, value); }
void operator>>(const ConversionBuffer& buf, unsigned char& value) { read_integer(buf, value); }
void operator>>(const ConversionBuffer& buf, unsigned short& value) { read_integer(buf, value); }
void operator>>(const ConversionBuffer& buf, unsigned int& value) { read_integer(buf, value); }
void operator>>(const ConversionBuffer& buf, unsigned long& value) { read_integer(buf, value); }
void operator>>(const ConversionBuffer& buf, unsigned long long& value) { read_integer(buf, value); }

void operator>>(const ConversionBuffer& buf, float& value) { read_float(buf, value); }
void operator>>(const ConversionBuffer& buf, double& value) { read_float(buf, value); }
void operator>>(const ConversionBuffer& buf, long double& value) { read_float(buf, value); }

} // namespace Qor
