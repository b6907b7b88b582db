#include <cmath>
#include <cstdint>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/io/memory.h"
#include "datafile/binary_parser.h"
#include "datafile/exceptions.h"
#include "datafile/object_loader.h"
#include "datafile/parser.h"
#include "tests/datafile/recorder.h"
#include "tests/datafile/statement_dump.h"
#include "tests/datafile/toy_loaders.h"

using namespace Qor::DataFile;
using QorTest::parse_all;

namespace {

/// A binary section: the text-form switch, then the bytes written in hex.
std::string bin(const std::string& hex)
{
	std::string out = "__bin;\n";
	for(std::size_t i=0; i<hex.size(); )
	{
		if(hex[i]==' ')
		{
			++i;
			continue;
		}
		out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
		i += 2;
	}
	return out;
}

// Declarations used below: id 1 "n" (i), id 2 "x" (f), id 3 "s" (s), id 4 "e" (e), id 5 "b" (b).
const std::string N = "7F 01 01 6E 01 69 00 ";
const std::string X = "7F 02 01 78 01 66 00 ";
const std::string S = "7F 03 01 73 01 73 00 ";
const std::string E = "7F 04 01 65 01 65 00 ";
const std::string B = "7F 05 01 62 01 62 00 ";

} // namespace

TEST(BinaryParser, Integers)
{
	const std::pair<const char*, const char*> cases[] =
	{
		{ "00", "0" }, { "01", "1" }, { "3F", "63" }, { "80 40", "64" }, { "80 7F", "127" },
		{ "81 00", "128" }, { "82 2C", "300" }, { "80 C0 00", "8192" }, { "7F", "-1" }, { "7E", "-2" },
		{ "7D", "-3" }, { "40", "-64" }, { "FF 3F", "-65" },
		{ "BF FF FF FF FF FF FF FF 7F", "4611686018427387903" },
		{ "C0 80 80 80 80 80 80 80 00", "-4611686018427387904" },
		// Ten bytes fill all 64 bits when the bits above them only repeat the sign.
		{ "80 FF FF FF FF FF FF FF FF 7F", "9223372036854775807" },
		{ "FF 80 80 80 80 80 80 80 80 00", "-9223372036854775808" },
		{ "FF FF FF FF FF FF FF FF FF 7F", "-1" },
		{ "80 80 80 80 80 80 80 80 80 01", "1" },
	};
	// Integers are read in place when the input holds enough bytes after them, byte by byte near its end.
	for(const auto& c: cases)
	{
		EXPECT_EQ(std::string("n i:")+c.second, parse_all(bin(N+"01 "+c.first+" 00"))) << c.first;
		EXPECT_EQ(std::string("n i:")+c.second+" | n i:0 | n i:0 | n i:0 | n i:0",
			parse_all(bin(N+"01 "+c.first+" 00 01 00 00 01 00 00 01 00 00 01 00 00"))) << c.first;
	}

	// A value beyond 64 bits is refused, not wrapped: 2^64-1, 2^63 and -2^63-1.
	for(const char* c: { "81 FF FF FF FF FF FF FF FF 7F", "81 80 80 80 80 80 80 80 80 00", "FE FF FF FF FF FF FF FF FF 7F" })
		EXPECT_EQ("t: integer out of range [-9223372036854775808, 9223372036854775807]",
			parse_all(bin(N+"01 "+std::string(c)+" 00")).substr(7)) << c;

	// An eleventh byte is never part of an integer.
	EXPECT_EQ("t: integer too long", parse_all(bin(N+"01 80 80 80 80 80 80 80 80 80 80 01 00")).substr(7));
}

TEST(BinaryParser, Arguments)
{
	const std::pair<std::string, const char*> cases[] =
	{
		// The examples of the format's description.
		{ "7F 01 05 63 6F 6C 6F 72 04 66 66 66 66 00 01 3F 80 00 00 3F 00 00 00 3E 80 00 00 3F 80 00 00 00",
			"color f:1 f:0.5 f:0.25 f:1" },
		{ "7E 01 06 6C 69 6E 65 61 72 00 "+S+E+"03 7F 00 04 01 00", "s s:\"linear\" | e e:linear" },
		{ S+"03 00 00 03 03 61 00 62 00", "s s:\"\" | s s:\"a\\000b\"" },
		{ B+"05 00 00 05 01 00 05 FF 00", "b b:false | b b:true | b b:true" },
		// Statements with substatements, and an empty signature.
		{ "7F 06 01 6B 00 00 "+N+"06 02 01 05 00 06 01 06 00", "k { n i:5; k { k; }; }" },
		// A second definition of an id replaces the first for later statements.
		{ N+"01 07 00 7F 01 01 6E 01 73 00 01 02 68 69 00", "n i:7 | n s:\"hi\"" },
		// Control statements act once a definition declares them.
		{ N+"01 05 00 7F 09 06 5F 5F 74 65 78 74 00 00 09 00 61 20 31 3B", "n i:5 | a i:1" },
		{ N+"7F 09 05 5F 5F 65 6E 64 00 00 01 05 00 09 00 01 06 00", "n i:5" },
		{ N+"7F 09 05 5F 5F 62 69 6E 00 00 01 05 00 09 00 0A 0A 01 06 00", "n i:5 | error: t: Qor::key_error (int(1))" },
		// Line feed bytes in floats and strings count lines for a text section after them.
		{ X+"02 3F 0A 0A 0A 00 7D 80 40 00 02 40 0A 0A 0A 0A 0A 0A 0A 00 "+S+"03 0B 61 0A 62 0A 63 64 65 66 0A 67 0A 00 "
			"7F 09 06 5F 5F 74 65 78 74 00 00 09 00 0A 61 20 31",
			"x f:0.539216 | x f:3.2549 | s s:\"a\\nb\\ncdef\\ng\\n\" | error: t:17: Qor::DataFile::syntax_error (at end of input)" },
		// A section that ends where an id is due, and one that holds nothing.
		{ N+"01 05 00", "n i:5" },
		{ "", "" },
	};
	for(const auto& c: cases)
		EXPECT_EQ(c.second, parse_all(bin(c.first))) << c.first;

	// Any number of line feeds after "__bin;" is skipped, but nothing else.
	EXPECT_EQ("n i:5", parse_all("__bin;\n\n\n"+bin(N+"01 05 00").substr(7)));
	EXPECT_EQ("error: t: Qor::key_error (int(13))", parse_all("__bin;\r"+bin(N).substr(7)));
}

TEST(BinaryParser, StatementsOutliveTheParser)
{
	// Keywords and sources too long to sit inside a statement are shared with the parser.
	const std::string keyword = "a_keyword_longer_than_most";
	const std::string source = "a/source/name/longer/than/most";
	const std::string forms[] =
	{
		bin("7F 01 1A")+keyword+bin("01 69 00 01 05 00 01 06 00").substr(7),
		keyword+" 5; "+keyword+" 6;",
	};
	for(const std::string& data: forms)
	{
		std::vector<Statement> kept;
		{
			Qor::IO::Memory mem(data.data(), data.size());
			Parser parser(mem, source);
			for(Statement st=parser.parse(); st.valid; st=parser.parse())
				kept.push_back(st);
		}
		ASSERT_EQ(2u, kept.size());
		Statement copy = kept[0];
		kept.erase(kept.begin());
		EXPECT_EQ(keyword, copy.keyword);
		EXPECT_EQ(keyword, kept[0].keyword);
		EXPECT_EQ(source, copy.source);
		EXPECT_EQ(kept[0].line ? source+":1" : source, kept[0].get_location());
		EXPECT_EQ(6, kept[0].args[0].value.value<std::int64_t>());
	}
}

TEST(BinaryParser, FloatLayouts)
{
	const unsigned cases[][3] =
	{
		{ 8, 2, 5 }, { 12, 3, 8 }, { 16, 5, 10 }, { 24, 6, 17 }, { 32, 8, 23 }, { 40, 8, 31 },
		{ 48, 9, 38 }, { 56, 10, 45 }, { 64, 11, 52 },
	};
	for(const auto& c: cases)
	{
		BinaryParser::FloatLayout layout(c[0]);
		EXPECT_EQ(c[1], layout.exponent_bits) << c[0];
		EXPECT_EQ(c[2], layout.mantissa_bits) << c[0];
	}
}

TEST(BinaryParser, Floats)
{
	struct Case
	{
		const char* precision;
		const char* bytes;
		double value;
	};
	const Case cases[] =
	{
		{ "10", "3C 00", 1.0 },
		{ "10", "C0 00", -2.0 },
		{ "20", "7F C0 00 00", INFINITY },
		{ "20", "FF 80 00 00", -INFINITY },
		{ "20", "80 00 00 00", 0.0 },
		{ "20", "00 00 00 01", 0.0 },
		{ "20", "00 7F FF FF", 0.0 },
		// At 12 bits (3 exponent, 8 mantissa) the top four bits of the first byte are sign bits.
		{ "0C", "03 00", 1.0 },
		{ "0C", "13 00", -1.0 },
		{ "0C", "04 80", 3.0 },
		// At 8 bits: 2 exponent bits, 5 mantissa bits, bias 1.
		{ "08", "50", 3.0 },
		{ "08", "60", INFINITY },
		{ "80 40", "3F F0 00 00 00 00 00 01", 1.0000000000000002 },
		// At 64 bits too, zeros and denormals read as plus zero, a NaN as infinity.
		{ "80 40", "C0 00 00 00 00 00 00 00", -2.0 },
		{ "80 40", "80 00 00 00 00 00 00 00", 0.0 },
		{ "80 40", "00 00 00 00 00 00 00 01", 0.0 },
		{ "80 40", "FF F8 00 00 00 00 00 00", -INFINITY },
		{ "80 40", "7F F0 00 00 00 00 00 00", INFINITY },
	};
	for(const Case& c: cases)
	{
		std::string data = bin(X+"7D "+c.precision+" 00 02 "+c.bytes+" 00");
		Qor::IO::Memory mem(data.data(), data.size());
		Parser parser(mem, "t");
		Statement st = parser.parse();
		ASSERT_EQ("f", st.get_signature()) << c.bytes;
		double v = st.args[0].value.value<double>();
		EXPECT_EQ(c.value, v) << c.precision << ": " << c.bytes;
		EXPECT_FALSE(std::signbit(v) && v==0) << c.bytes;
	}
}

// Nothing from the data is trusted: every count, length and index is checked as it is read.
TEST(BinaryParser, Errors)
{
	const std::pair<std::string, const char*> cases[] =
	{
		{ "05 00", "t: Qor::key_error (int(5))" },
		{ E+"04 01 00", "t: Qor::key_error (unsigned int(1))" },
		{ S+"03 7E 00", "t: Qor::key_error (unsigned int(2))" },
		// The most negative length must not overflow when it is turned into an index.
		{ S+"03 F8 80 80 80 00 00", "t: Qor::key_error (unsigned int(2147483648))" },
		{ "7E 00 01 61 00", "t: Qor::DataFile::bad_definition (__str)" },
		{ "7F 00 01 61 00 00", "t: Qor::DataFile::bad_definition (__kwd)" },
		{ "7F 01 01 61 02 69 2A 00", "t: Qor::DataFile::bad_definition (__kwd)" },
		{ "7D 07 00", "t: Qor::DataFile::bad_definition (__flt)" },
		{ "7D 80 41 00", "t: Qor::DataFile::bad_definition (__flt)" },
		{ "7D 7F 00", "t: Qor::DataFile::bad_definition (__flt)" },
		// A definition keyword declared again with fewer arguments.
		{ "7F 09 05 5F 5F 6B 77 64 01 69 00 09 05 00", "t: Qor::type_mismatch (expected: std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >\nactual: void)" },
		{ N+"01 05 7F", "t: negative substatement count" },
		{ N+"01 05 87 FF FF FF 7F", "t: end of input inside a statement" },
		{ N+"01 05 02 01 06 00", "t: end of input inside a statement" },
		{ N+"01", "" },
		{ N+"01 05", "t: end of input inside a statement" },
		{ X+"02 3F 80", "t: end of input inside a statement" },
		{ B+"05", "" },
		{ S+"03 05 61 62", "t: end of input inside a string" },
		// A length of 2^31-1 with nothing behind it reserves nothing.
		{ S+"03 87 FF FF FF 7F", "t: end of input inside a string" },
		// Lengths and counts beyond 32 bits are corrupted, not cut to a shorter string, a table
		// reference or another count.
		{ S+"03 90 80 80 80 05 61 62 63 64 65 00", "t: string length out of range" },
		{ S+"03 90 80 80 80 00 00", "t: string length out of range" },
		{ S+"03 88 80 80 80 00 00", "t: string length out of range" },
		{ S+"03 8F FF FF FF 7F 00", "t: string length out of range" },
		{ S+"03 F7 FF FF FF 7F 00", "t: string length out of range" },
		{ N+"01 05 90 80 80 80 01 01 06 00", "t: substatement count out of range" },
	};
	for(const auto& c: cases)
	{
		std::string out = parse_all(bin(c.first));
		std::string error = (out.find("error: ")==std::string::npos ? std::string() : out.substr(out.find("error: ")+7));
		EXPECT_EQ(c.second, error) << c.first;
	}

	// Deep nesting is refused before the stack runs out.
	std::string deep = N;
	for(unsigned i=0; i<5000; ++i)
		deep += "01 00 01 ";
	EXPECT_NE(std::string::npos, parse_all(bin(deep)).find("t: nesting too deep"));
}

namespace {

struct Thing
{
	float f = 0;
	std::vector<int> all;
	std::string log;

	class Loader: public ObjectLoader<Thing>
	{
	public:
		explicit Loader(Thing& t): ObjectLoader<Thing>(t)
		{
			add("f", &Thing::f);
			add("all", &Loader::many);
			add("skip", &Loader::skip);
			add("n", &Loader::n);
			add("nest", &Loader::nest);
			add("src", &Loader::src);
		}

	private:
		void many(const std::vector<int>& v) { obj.all = v; }
		void skip() { obj.log += "skip "; }
		void n(int v) { obj.log += std::to_string(v)+' '; }
		void nest()
		{
			obj.log += "{ ";
			Loader sub(obj);
			load_sub(sub);
			obj.log += "} ";
		}
		void src() { obj.log += get_source()+' '; }
	};
};

std::string load_bin(Loader& ldr, const std::string& hex)
{
	return QorTest::load_text(ldr, bin(hex), "b");
}

/// A loader that knows only "n", with another loader behind it.
class First: public ObjectLoader<Thing>
{
public:
	explicit First(Thing& t): ObjectLoader<Thing>(t) { add("n", &First::n); }

private:
	void n(int v) { obj.log += "first"+std::to_string(v)+' '; }
};

class Second: public ObjectLoader<Thing>
{
public:
	explicit Second(Thing& t): ObjectLoader<Thing>(t) { add("m", &Second::m); }

private:
	void m(int v) { obj.log += "second"+std::to_string(v)+' '; }
};

const std::string F_AS_I = "7F 02 01 66 01 69 00 ";
const std::string ALL_III = "7F 03 03 61 6C 6C 03 69 69 69 00 ";
const std::string SKIP = "7F 04 04 73 6B 69 70 00 00 ";
const std::string NEST = "7F 05 04 6E 65 73 74 00 00 ";
const std::string SRC = "7F 06 03 73 72 63 00 00 ";
const std::string M = "7F 07 01 6D 01 69 00 ";

} // namespace

TEST(DirectLoading, Conversions)
{
	Thing t;
	Thing::Loader ldr(t);
	// An integer for a float member (score 2), three integers for a list.
	EXPECT_EQ("", load_bin(ldr, F_AS_I+ALL_III+"02 05 00 03 01 02 03 00"));
	EXPECT_EQ(5.0f, t.f);
	EXPECT_EQ((std::vector<int>{ 1, 2, 3 }), t.all);
}

TEST(DirectLoading, Substatements)
{
	const std::pair<std::string, const char*> cases[] =
	{
		// Unread substatements, with their own substatements, are skipped.
		{ SKIP+"04 02 01 01 01 01 02 00 01 03 00 01 04 00", "skip 4 " },
		{ NEST+"05 02 01 01 00 05 01 01 02 00 01 03 00", "{ 1 { 2 } } 3 " },
		// A definition among directly loaded substatements applies from there on.
		{ NEST+"05 02 7F 08 01 6E 01 69 00 08 09 00 01 07 00", "{ 9 } 7 " },
		{ SRC+"7F 09 05 5F 5F 73 72 63 01 73 00 06 00 09 02 70 32 00 06 00", "b b[p2] " },
	};
	for(const auto& c: cases)
	{
		Thing t;
		Thing::Loader ldr(t);
		EXPECT_EQ("", load_bin(ldr, N+c.first)) << c.first;
		EXPECT_EQ(c.second, t.log) << c.first;
	}
}

// Once a statement of a level went to an auxiliary loader, the rest of the level stays there.
TEST(DirectLoading, AuxiliaryLoaderKeepsTheLevel)
{
	Thing t;
	First first(t);
	Second second(t);
	first.add_auxiliary_loader(second);
	EXPECT_EQ("b: Qor::DataFile::unknown_keyword (n)", load_bin(first, N+M+"01 01 00 07 02 00 07 03 00 01 04 00"));
	EXPECT_EQ("first1 second2 second3 ", t.log);

	// Statement by statement every one is dispatched afresh.
	Thing t2;
	First first2(t2);
	Second second2(t2);
	first2.add_auxiliary_loader(second2);
	EXPECT_EQ("", QorTest::load_text(first2, "n 1; m 2; n 4;"));
	EXPECT_EQ("first1 second2 first4 ", t2.log);
}

// Direct loading reports its errors with the source as statement-by-statement parsing does.
TEST(DirectLoading, ErrorsCarryTheSource)
{
	const std::string SRC_KWD = "7F 09 05 5F 5F 73 72 63 01 73 00 ";
	const std::pair<std::string, const char*> cases[] =
	{
		{ "09 00", "b: Qor::key_error (int(9))" },
		{ NEST+"05 01 09 00", "b: Qor::key_error (int(9))" },
		{ SRC_KWD+"09 02 70 32 00 0A 00", "b[p2]: Qor::key_error (int(10))" },
		{ M+"07 02 00", "b: Qor::DataFile::unknown_keyword (m)" },
		{ NEST+M+"05 01 07 02 00", "b: Qor::DataFile::unknown_keyword (m)" },
		{ "7E 00 01 61 00", "b: Qor::DataFile::bad_definition (__str)" },
	};
	for(const auto& c: cases)
	{
		Thing t;
		Thing::Loader ldr(t);
		EXPECT_EQ(c.second, load_bin(ldr, N+c.first)) << c.first;
	}

	QorTest::Recorder rec({ "s" });
	EXPECT_EQ("t: Qor::key_error (unsigned int(2))", QorTest::load_text(rec, bin(S+"03 7E 00")));

	std::string data = bin("09 00");
	Qor::IO::Memory mem(data.data(), data.size());
	Parser parser(mem, "t");
	parser.parse(true);
	try
	{
		parser.peek(0);
		ADD_FAILURE() << "no error";
	}
	catch(const data_error& e)
	{
		EXPECT_EQ("t", e.get_source());
	}
	EXPECT_FALSE(parser.is_good());
}

TEST(DirectLoading, Levels)
{
	std::string data = bin(N+"01 01 00");
	Qor::IO::Memory mem(data.data(), data.size());
	Parser parser(mem, "t");
	EXPECT_EQ("__bin", parser.parse(true).keyword);
	EXPECT_THROW(parser.peek(1), nesting_error);
	ASSERT_TRUE(parser.peek(0));
	EXPECT_EQ("n", parser.peek(0)->keyword);
	EXPECT_EQ("i", parser.peek(0)->signature);
}

// A statement whose substatements redefine its own id still has its arguments while it loads.
TEST(DirectLoading, RedefinitionWhileLoading)
{
	std::string data = "7F 01 01 6B 02 73 69 00 01 02 61 62 05 02 7F 01 01 6B 01 66 00 01 "
		"3F 80 00 00 00 01 40 00 00 00 00";
	QorTest::Recorder rec({ "k" });
	EXPECT_EQ("", QorTest::load_text(rec, bin(data)));
	EXPECT_EQ("k s:\"ab\" i:5 { k f:1; } | k f:2", rec.out);
}
