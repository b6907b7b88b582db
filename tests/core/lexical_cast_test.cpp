#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/lexical_cast.h"

using Qor::lexical_cast;

namespace {

Qor::FormatSpec spec_of(const char* conversion)
{
	Qor::FormatSpec spec;
	spec.parse(conversion);
	return spec;
}

template<typename T>
std::string error_of(const std::string& text, const Qor::FormatSpec& spec = Qor::FormatSpec())
{
	try
	{
		lexical_cast<T>(text, spec);
	}
	catch(const Qor::lexical_error& e)
	{
		return e.what();
	}
	return "<no error>";
}

/// The floating-point parse done the plain way, one extended-precision step per digit and per
/// unit of the exponent, for comparing with the optimised one on well-formed texts.
long double stepwise_parse(const std::string& text)
{
	std::size_t i = (text[0]=='-' || text[0]=='+' ? 1 : 0);
	long double a = 0;
	long long x = 0;
	bool point = false;
	for(; i<text.size() && text[i]!='e'; ++i)
	{
		if(text[i]=='.')
			point = true;
		else
		{
			a = a*10+(text[i]-'0');
			if(point)
				--x;
		}
	}
	if(i<text.size())
		x += std::stoi(text.substr(i+1));
	for(; x>0 && a!=0 && a<=std::numeric_limits<long double>::max(); --x)
		a *= 10;
	for(; x<0 && a!=0; ++x)
		a /= 10;
	return (text[0]=='-' ? -a : a);
}

} // namespace

TEST(LexicalCast, Integers)
{
	const Qor::FormatSpec automatic = spec_of("i");
	EXPECT_EQ(42, lexical_cast<int>("42"));
	EXPECT_EQ(42, lexical_cast<int>("+42"));
	EXPECT_EQ(-42, lexical_cast<int>("-42"));
	EXPECT_EQ(10, lexical_cast<int>("010"));
	EXPECT_EQ(31, lexical_cast<int>("0x1F", automatic));
	EXPECT_EQ(31, lexical_cast<int>("0X1f", automatic));
	EXPECT_EQ(5, lexical_cast<int>("0b101", automatic));
	EXPECT_EQ(15, lexical_cast<int>("017", automatic));
	EXPECT_EQ(0, lexical_cast<int>("0", automatic));
	EXPECT_EQ(0, lexical_cast<int>("0x", automatic));
	EXPECT_EQ(-31, lexical_cast<int>("-0x1f", automatic));
	EXPECT_EQ(255, lexical_cast<int>("ff", spec_of("x")));
	EXPECT_EQ(2147483647, lexical_cast<int>("2147483647"));
	EXPECT_EQ(-2147483647, lexical_cast<int>("-2147483647"));
	EXPECT_EQ(4294967295u, lexical_cast<unsigned>("4294967295"));
	EXPECT_EQ(127, lexical_cast<signed char>("127"));
	EXPECT_EQ(-127, lexical_cast<signed char>("-127"));
	// The most negative value of each width is a value like any other.
	EXPECT_EQ(-128, lexical_cast<signed char>("-128"));
	EXPECT_EQ(std::numeric_limits<int>::min(), lexical_cast<int>("-2147483648"));
	EXPECT_EQ(std::numeric_limits<long>::min(), lexical_cast<long>("-9223372036854775808"));
	EXPECT_EQ(std::numeric_limits<long>::min(), lexical_cast<long>("-0x8000000000000000", spec_of("i")));
	EXPECT_EQ(255, lexical_cast<unsigned char>("255"));
	EXPECT_EQ(std::numeric_limits<unsigned long long>::max(), lexical_cast<unsigned long long>("18446744073709551615"));
	EXPECT_EQ(-65, lexical_cast<char>("-65", spec_of("d")));

	struct Case { std::string text; std::string message; };
	const Case int_errors[] = {
		{ "0x1F", "conversion of '0x1F' to integer (base-10)" },
		{ " 1", "conversion of ' 1' to integer (base-10)" },
		{ "1 ", "conversion of '1 ' to integer (base-10)" },
		{ "2147483648", "conversion of '2147483648' to 32-bit integer" },
		{ "-2147483649", "conversion of '-2147483649' to 32-bit integer" },
		{ "+", "conversion of '+' to integer" },
		{ "-", "conversion of '-' to integer" },
		{ "", "conversion of '' to integer" },
	};
	for(const Case& c: int_errors)
		EXPECT_EQ(c.message, error_of<int>(c.text)) << c.text;
	EXPECT_EQ("conversion of '09' to integer (base-8)", error_of<int>("09", automatic));
	EXPECT_EQ("conversion of '4294967296' to 32-bit integer", error_of<unsigned>("4294967296"));
	EXPECT_EQ("conversion of '-1' to unsigned integer", error_of<unsigned>("-1"));
	EXPECT_EQ("conversion of '-0' to unsigned integer", error_of<unsigned>("-0"));
	EXPECT_EQ("conversion of '-' to unsigned integer", error_of<unsigned>("-"));
	EXPECT_EQ("conversion of '128' to 8-bit integer", error_of<signed char>("128"));
	EXPECT_EQ("conversion of '-129' to 8-bit integer", error_of<signed char>("-129"));
	EXPECT_EQ("conversion of '256' to 8-bit integer", error_of<unsigned char>("256"));
	EXPECT_EQ("conversion of '65536' to 16-bit integer", error_of<unsigned short>("65536"));
	EXPECT_EQ("conversion of '18446744073709551616' to 64-bit integer", error_of<unsigned long>("18446744073709551616"));
	EXPECT_EQ("conversion of '9223372036854775808' to 64-bit integer", error_of<long>("9223372036854775808"));
	EXPECT_EQ("conversion of '-9223372036854775809' to 64-bit integer", error_of<long>("-9223372036854775809"));
	// A long text is quoted by its start.
	EXPECT_EQ("conversion of '"+std::string(64, '9')+"... (100000 bytes)' to 64-bit integer", error_of<long>(std::string(100000, '9')));
}

TEST(LexicalCast, BoolCharString)
{
	const char* truths[] = { "1", "on", "yes", "true" };
	const char* falsehoods[] = { "0", "off", "no", "false" };
	for(const char* t: truths)
		EXPECT_TRUE(lexical_cast<bool>(t)) << t;
	for(const char* f: falsehoods)
		EXPECT_FALSE(lexical_cast<bool>(f)) << f;
	EXPECT_EQ("conversion of 'Yes' to boolean", error_of<bool>("Yes"));
	EXPECT_EQ("conversion of 'TRUE' to boolean", error_of<bool>("TRUE"));
	EXPECT_EQ("conversion of '' to boolean", error_of<bool>(""));

	EXPECT_EQ('A', lexical_cast<char>("A"));
	EXPECT_EQ("conversion of 'AB' to character", error_of<char>("AB"));
	EXPECT_EQ("conversion of '' to character", error_of<char>(""));

	EXPECT_EQ("", lexical_cast<std::string>(std::string()));
	EXPECT_EQ("any text", lexical_cast<std::string>(std::string("any text")));
	EXPECT_THROW(lexical_cast<std::string>(std::string("x"), spec_of("d")), Qor::format_mismatch);

	Qor::ConversionBuffer unfilled{ Qor::FormatSpec() };
	int value = 7;
	EXPECT_THROW(unfilled>>value, Qor::lexical_error);
	EXPECT_EQ(7, value);
}

TEST(LexicalCast, FloatingPoint)
{
	EXPECT_EQ(1.25, lexical_cast<double>("1.25"));
	EXPECT_EQ(-0.5, lexical_cast<double>("-.5"));
	EXPECT_EQ(5.0, lexical_cast<double>("5."));
	EXPECT_EQ(1000.0, lexical_cast<double>("1e3"));
	EXPECT_EQ(0.015, lexical_cast<double>("1.5E-2"));
	EXPECT_EQ(0.0, lexical_cast<double>("."));
	EXPECT_EQ(0.0, lexical_cast<double>("e5"));
	EXPECT_EQ(0.1f, lexical_cast<float>("0.1"));
	EXPECT_TRUE(std::isinf(lexical_cast<double>("1e400")));
	EXPECT_TRUE(std::isinf(lexical_cast<double>("-1e400")));

	// Huge exponents end as soon as the value is infinite or zero.
	EXPECT_TRUE(std::isinf(lexical_cast<long double>("1e2147483647")));
	EXPECT_EQ(0.0L, lexical_cast<long double>("1e-2147483647"));
	EXPECT_EQ(0.0, lexical_cast<double>("0e2147483647"));

	EXPECT_EQ("conversion of '' to integer", error_of<double>("1e"));
	EXPECT_EQ("conversion of '5.5' to integer (base-10)", error_of<double>("1e5.5"));
	EXPECT_EQ("conversion of '1.2.3' to floating-point", error_of<double>("1.2.3"));
	EXPECT_EQ("conversion of 'inf' to floating-point", error_of<double>("inf"));
	EXPECT_EQ("conversion of '-' to floating-point", error_of<double>("-"));
	EXPECT_EQ("conversion of '' to floating-point", error_of<double>(""));
}

TEST(LexicalCast, LongMantissasMatchTheStepwiseParse)
{
	// Mantissas around and beyond 64 bits, where the parse leaves its integer accumulator, and
	// exponents of every size.
	std::vector<std::string> texts = { "18446744073709551606", "18446744073709551615", "18446744073709551616",
		"1844674407370955161", "184467440737095516159", "99999999999999999999999", "0.1234567890123456789012345",
		"-3.14159265358979323846264338327950288", "12345678901234567890.123e-5", "1e19", "00000000000000000000001",
		// Scaling towards both ends of the extended range: the last normal values, denormals, zero, infinity.
		"1e4931", "1.18973149535723176502e4932", "1.18973149535723176509e4932", "9.99e4932", "1e-4931",
		"3.3621031431120935063e-4932", "3.3621031431120935062e-4932", "1e-4940", "123456789e-4945", "3.6e-4951",
		"0.5e-4950", "18446744073709551615e-4951", "0.000001e4938", "1000000e-4938" };
	unsigned x = 1;
	for(int n=0; n<500; ++n)
	{
		std::string t;
		unsigned len = 1+(x>>16)%32;
		for(unsigned k=0; k<len; ++k)
		{
			x = x*1103515245+12345;
			t += static_cast<char>('0'+(x>>16)%10);
		}
		if(n%3==0)
			t.insert((x>>8)%t.size(), ".");
		if(n%4==0)
			t += "e"+std::to_string(static_cast<int>((x>>4)%60)-30);
		else if(n%4==2)
			t += "e"+std::to_string(static_cast<int>((x>>4)%10000)-5000);
		texts.push_back(t);
	}
	for(const std::string& t: texts)
	{
		long double ours = lexical_cast<long double>(t);
		long double plain = stepwise_parse(t);
		EXPECT_EQ(0, std::memcmp(&ours, &plain, 10)) << t;
		EXPECT_EQ(static_cast<double>(plain), lexical_cast<double>(t)) << t;
	}
}

TEST(LexicalCast, ShortDecimalsMatchTheStepwiseParse)
{
	/* Decimals of up to 16 digits with up to 22 after the point, which are read with one division.
	The first ones lie so near the middle between two doubles that the stepwise parse rounds them
	the other way than a correctly rounded division (strtod) does. */
	const std::vector<std::string> near_ties = { "0.4407499", "60151.59800534233", "0.00000001839746428536",
		"0.000000000000000001227", "9.50809457958366", "0.28359526283", "-0.000000067819" };
	std::vector<std::string> texts = near_ties;
	for(const char* t: { "0.5", "-0.25", "0.000", "-0.0", "1e-22", "1e-23", "9007199254740991e-22", "9007199254740992e-1",
		"9007199254740993e-1", "0.1", "4.35", "123456.789012", "-12.340000", "0.0000000000000000000001" })
		texts.push_back(t);
	unsigned x = 1;
	for(int n=0; n<3000; ++n)
	{
		std::string t;
		x = x*1103515245+12345;
		unsigned len = 1+(x>>16)%16;
		for(unsigned k=0; k<len; ++k)
		{
			x = x*1103515245+12345;
			t += static_cast<char>('0'+(x>>16)%10);
		}
		t = std::string(22, '0')+t;
		t.insert(t.size()-1-(x>>8)%22, ".");
		texts.push_back(n%2 ? t : "-"+t);
	}
	for(const std::string& t: texts)
	{
		double ours = lexical_cast<double>(t);
		double plain = static_cast<double>(stepwise_parse(t));
		EXPECT_EQ(0, std::memcmp(&ours, &plain, sizeof(ours))) << t;
	}
	for(const std::string& t: near_ties)
		EXPECT_NE(std::strtod(t.c_str(), nullptr), lexical_cast<double>(t)) << t;
}

// The shortcut without a conversion buffer takes plain decimals only, and those exactly.
TEST(LexicalCast, ReadShortDecimal)
{
	for(const char* t: { "12.5", "-0", "+.7", "0.", "00000000000000000000000012.5", "9999999999999999999",
		"-1844674407370955161", "0.0000000000000000000000", "900719925474099.1", "0.0000000000000000000017" })
	{
		double value = 7;
		EXPECT_TRUE(Qor::read_short_decimal(t, value)) << t;
		double plain = static_cast<double>(stepwise_parse(t));
		EXPECT_EQ(0, std::memcmp(&value, &plain, sizeof(value))) << t;
	}
	// Past 19 digits the sum leaves 64 bits; the rest, and quotients that are powers of two, take the long steps.
	for(const char* t: { "", "-", ".", "-.", "1e5", "1.2.3", "0x10", " 1", "1 ", "1,5", "18446744073709551616",
		"1.0000000000000000001", "0.00000000000000000000001", "9007199254740993.5", "0.5" })
	{
		double value = 7;
		EXPECT_FALSE(Qor::read_short_decimal(t, value)) << t;
		EXPECT_EQ(7, value) << t;
	}
}

TEST(LexicalCast, ValueToText)
{
	EXPECT_EQ("42", lexical_cast<std::string>(42));
	EXPECT_EQ("0.1", lexical_cast<std::string>(0.1));
	EXPECT_EQ("true", lexical_cast<std::string>(true));
	EXPECT_EQ("x", lexical_cast<std::string>('x'));
	EXPECT_EQ("ff", lexical_cast<std::string>(255, spec_of("x")));
}

#if defined(__x86_64__)
// A driver's generated code can return with MMX state in the x87 registers,
// against the ABI; floats read and written after it must still come out right.
// Each result is kept until the registers are empty again, so that only the
// conversion runs after the state is left.
TEST(LexicalCast, FloatsAfterCodeThatLeftMmxState)
{
	auto leave_mmx_state = []{ asm volatile("pxor %%mm0, %%mm0" : : : "mm0"); };
	leave_mmx_state();
	float f = lexical_cast<float>("0.5");
	leave_mmx_state();
	double d = lexical_cast<double>("25e-4");
	leave_mmx_state();
	long double l = lexical_cast<long double>("0.375");
	leave_mmx_state();
	std::string from_float = lexical_cast<std::string>(0.375f);
	leave_mmx_state();
	std::string from_double = lexical_cast<std::string>(-1e300);
	asm volatile("emms");
	EXPECT_EQ(0.5f, f);
	EXPECT_EQ(2.5e-3, d);
	EXPECT_EQ(0.375L, l);
	EXPECT_EQ("0.375", from_float);
	EXPECT_EQ("-1e+300", from_double);
}
#endif
