#include <cmath>
#include <cstdio>
#include <limits>
#include <gtest/gtest.h>
#include "core/format.h"

using Qor::format;

namespace {

// Both texts are computed while the list is being built, so an exception from format() ends the
// test before a single row is compared.
struct Row
{
	std::string expected;
	std::string actual;
};

void check(const std::vector<Row>& rows)
{
	for(const Row& r: rows)
		EXPECT_EQ(r.expected, r.actual);
}

// Returns the message of the format_error, or "<no error>" when formatting succeeds, so that a
// missing exception shows up as a text mismatch. Unrelated exceptions pass through.
template<typename... Args>
std::string format_error_text(const std::string& fmt, const Args&... args)
{
	try
	{
		format(fmt, args...);
	}
	catch(const Qor::format_error& e)
	{
		return e.what();
	}
	return "<no error>";
}

struct Streamable
{
	int value;
};

std::ostream& operator<<(std::ostream& out, const Streamable& s)
{
	// Inserts one ready string, so a width set on the stream would pad "S7" as a whole and not
	// just the letter.
	return out<<("S"+std::to_string(s.value));
}

} // namespace

TEST(Format, LiteralsAndArgumentCounts)
{
	check({
		{ "100%", format("100%%") },
		{ "5%", format("%d%%", 5) },
		{ "abc", format("abc") },
		{ "", format("") },
	});
	EXPECT_EQ("Too few arguments for format", format_error_text("abc %d"));
	EXPECT_EQ("Too many arguments for format", format_error_text("abc", 1));
	EXPECT_EQ("Malformed format string", format_error_text("50%"));
	EXPECT_EQ("Malformed format string", format_error_text("%5", 1));
	// A spec runs up to its first letter, and the message quotes it: "%ld" is refused as "l", "%
	// d" as " d". In "%5" no letter follows, so the format itself counts as malformed.
	EXPECT_EQ("l", format_error_text("%ld", 1L));
	EXPECT_EQ(" d", format_error_text("% d", 1));
	EXPECT_EQ("5.2.3f", format_error_text("%5.2.3f", 1.0));
	EXPECT_EQ("q", format_error_text("%q", 1));
}

TEST(Format, FlagsWidthAndStrings)
{
	// Left alignment cancels zero fill, strings can be zero-filled, and a precision does not
	// shorten a string. In the exponent row the plain text "+1.2346e+01" has 11 characters, so
	// width 12 adds one zero after the sign.
	check({
		{ "42   ", format("%-05d", 42) },
		{ "   ab|cd   ", format("%5s|%-5s", "ab", std::string("cd")) },
		{ "000ab", format("%05s", "ab") },
		{ "hello", format("%c", "hello") },
		{ "hello", format("%.2s", "hello") },
		{ "+01.2346e+01", format("%+#012.4e", 12.3456) },
		{ format("%+#012.4e", 12.3456), format("%#+012.4e", 12.3456) },
		{ "S7", format("%s", Streamable{ 7 }) },
		{ "    S7", format("%6s", Streamable{ 7 }) },
	});
	EXPECT_THROW(format("%d", "text"), Qor::format_mismatch);
	EXPECT_THROW(format("%s", static_cast<const char*>(nullptr)), std::logic_error);
}

TEST(Format, Integers)
{
	// Negative numbers print as sign and magnitude in any base, so -255 is "-ff". The width counts
	// sign and prefix, with zeros going after them: 255 in "%#06x" is "0x00ff". Zero gets no
	// prefix. The magnitude of the smallest int, 80000000 in hexadecimal, does not fit an int,
	// which makes that row an overflow check.
	check({
		{ "0", format("%#x", 0) },
		{ "010", format("%#o", 8) },
		{ "0b101", format("%#b", 5) },
		{ "0XFF", format("%#X", 255) },
		{ "0x00ff", format("%#06x", 255) },
		{ "+0", format("%+d", 0) },
		{ "+0007", format("%+05d", 7) },
		{ "+00000", format("%+#06x", 0) },
		{ "A", format("%c", 65) },
		{ "65", format("%s", 65) },
		{ "-1", format("%x", -1) },
		{ "-ff", format("%x", -255) },
		{ "-0xff", format("%#x", -255) },
		{ "-0x000ff", format("%#08x", -255) },
		{ "-80000000", format("%x", std::numeric_limits<int>::min()) },
		{ "-9223372036854775808", format("%d", std::numeric_limits<long>::min()) },
		{ "18446744073709551615", format("%u", std::numeric_limits<unsigned long>::max()) },
		{ "+5", format("%+u", 5u) },
		{ "12", format("%i", 12) },
		{ "0x1f", format("%p", 31) },
		{ "0X1F", format("%P", 31) },
		{ "A|A|65", format("%s|%c|%d", 'A', 'A', 'A') },
		{ "65|200", format("%s|%s", static_cast<signed char>(65), static_cast<unsigned char>(200)) },
		{ "true|false|1|0|1| true", format("%s|%s|%d|%c|%x|%5s", true, false, true, false, true, true) },
	});

	// Fields around the 67 characters that the longest plain integer text takes, against printf.
	for(const char* flags: { "", "0", "-", "+0" })
		for(int width: { 20, 66, 67, 68, 100 })
			for(long long value: { 0LL, -42LL, std::numeric_limits<long long>::min() })
			{
				// The formatter knows the argument's type and refuses length letters, so it gets
				// "d" where printf needs "lld".
				std::string fmt = std::string("%")+flags+std::to_string(width)+"d";
				// The widest field is 100 characters, which leaves room for the terminator.
				char expected[128];
				std::snprintf(expected, sizeof(expected), (std::string("%")+flags+std::to_string(width)+"lld").c_str(), value);
				EXPECT_EQ(expected, format(fmt, value)) << fmt;
			}
}

TEST(Format, FloatingPoint)
{
	const double inf = std::numeric_limits<double>::infinity();
	const double nan = std::numeric_limits<double>::quiet_NaN();
	// Halves round away from zero, so 2.5 gives 3 where printf gives 2; 0.15 still gives 0.1
	// because its double lies just below the half. Negative zero and NaN lose their minus sign,
	// and infinity is padded with spaces even when zeros are asked for. 9.999996e-05 keeps
	// exponent form although rounding carries it to 1e-04. Integer letters are accepted and print
	// the number as %g would.
	check({
		{ "0|0.000000|0.000000e+00|+0", format("%g|%f|%e|%+g", 0.0, 0.0, 0.0, 0.0) },
		{ "0|0.000000|0.000000e+00|+0", format("%g|%f|%e|%+g", -0.0, -0.0, -0.0, -0.0) },
		{ "1|2|3|-1", format("%.0f|%.0f|%.0f|%.0f", 0.5, 1.5, 2.5, -0.5) },
		{ "0.3|0.1", format("%.1f|%.1f", 0.25, 0.15) },
		{ "123456|1.23457e+06|1e+06", format("%g|%g|%g", 123456.0, 1234567.0, 999999.5) },
		{ "0.0001|1e-05|1e-04", format("%g|%g|%g", 0.0001, 0.00001, 9.999996e-05) },
		{ "1e+21|1000000000000000000000.000000|1e+100", format("%g|%f|%g", 1e21, 1e21, 1e100) },
		{ "0.10000000000000001|0.66666666666666663", format("%.17g|%.17g", 0.1, 2.0/3) },
		{ "0.10000000000000000556", format("%.20f", 0.1) },
		{ "0.100000001", format("%.9g", 0.1f) },
		{ "3.|3.e+00|100.|0.500000", format("%#.0f|%#.0e|%#.3g|%#g", 3.0, 3.0, 100.0, 0.5) },
		{ "-003.142|+003.142|-3.142   ", format("%08.3f|%+08.3f|%-9.3f", -3.14159, 3.14159, -3.14159) },
		{ "   inf|-INF|+nan|nan", format("%06f|%E|%+f|%f", inf, -inf, nan, -nan) },
		{ "2.5|2.5|255", format("%d|%s|%x", 2.5, 2.5, 255.0) },
		{ "1.5E+300|1e-300", format("%G|%g", 1.5e300, 1e-300) },
		{ "10|9.5", format("%.0f|%.1f", 9.5, 9.5) },
		{ "9.99989e-321", format("%g", 1e-320) },
	});
	EXPECT_THROW(format("%c", 1.5), Qor::format_mismatch);
}

TEST(Format, LongDoubleExtremes)
{
	// The smallest subnormal must not push the scaling factor to infinity.
	long double tiny = std::numeric_limits<long double>::denorm_min();
	// Both numbers belong to the x86 80-bit extended format; a platform with another long double
	// would give different ones.
	EXPECT_EQ("3.6452e-4951", format("%g", tiny));
	EXPECT_EQ("1.18973e+4932", format("%g", std::numeric_limits<long double>::max()));
}

TEST(Format, FieldLimits)
{
	// Hostile widths and precisions: overflowing, wrapping negative, or asking for gigabytes.
	const struct { const char* fmt; const char* message; } refused[] = {
		{ "%02920022029d", "02920022029d" },
		{ "%5778484775d", "5778484775d" },
		{ "%.5778484775f", ".5778484775f" },
		{ "%2000000000d", "2000000000d" },
		{ "%4097s", "4097s" },
		{ "%.4097g", ".4097g" },
	};
	// The refusal must come from the field numbers alone. Together with the accepted 4096 below,
	// the two 4097 rows fix the limit for width and precision.
	for(const auto& r: refused)
		EXPECT_EQ(r.message, format_error_text(r.fmt, 5)) << r.fmt;
	EXPECT_EQ("04.811058547s", format_error_text("%04.811058547s", 2.5));
	Qor::FormatSpec spec;
	EXPECT_THROW(spec.parse("99999999999i"), Qor::format_error);

	EXPECT_EQ(4096u, format("%4096d", 5).size());
	// The digit 2 and the point precede the 4096 decimals.
	EXPECT_EQ(4098u, format("%.4096f", 2.5).size());

	// A spec filled in by hand with a negative width pads nothing.
	spec = Qor::FormatSpec();
	// Parsing can't produce this, since a minus sign is read as the left-align flag.
	spec.width = -5;
	spec.fill = '0';
	// The number is passed as a magnitude with a separate flag for negative, hence "-7" from 7.
	EXPECT_EQ("-7", Qor::int_to_str(7, true, spec));
}

TEST(Format, ConversionBufferAndSpec)
{
	Qor::ConversionBuffer buf{ Qor::FormatSpec() };
	// Nothing has been converted into the buffer yet, so there is no text to hand out.
	EXPECT_THROW(buf.get(), Qor::lexical_error);

	Qor::FormatSpec spec;
	// The leading percent sign is optional, as the ".f" below shows. One # sets both showbase and
	// showpoint.
	spec.parse("%-+#8.3e");
	EXPECT_EQ(8, spec.width);
	EXPECT_EQ(3, spec.precision);
	EXPECT_TRUE(spec.showpos && spec.showbase && spec.showpoint);
	EXPECT_EQ(Qor::FormatSpec::LEFT, spec.align);
	EXPECT_EQ(' ', spec.fill);
	EXPECT_EQ(Qor::FormatSpec::SCIENTIFIC, spec.floatmode);
	EXPECT_EQ(Qor::FormatSpec::NUMERIC, spec.kind);

	spec = Qor::FormatSpec();
	spec.parse(".f");
	// A point without digits means precision 0, not the default precision.
	EXPECT_EQ(0, spec.precision);
}
