// The three forms of the same content, written by python3 (fixtures/write_forms.py) with its
// json and struct modules as the outside reference.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/format.h"
#include "core/io/buffered_file.h"
#include "core/io/memory.h"
#include "datafile/loader.h"
#include "datafile/parser.h"
#include "tests/datafile/recorder.h"
#include "tests/datafile/statement_dump.h"

using namespace Qor::DataFile;
using QorTest::parse_all;

namespace {

class Forms: public testing::Test
{
protected:
	static std::string dir;

	static void SetUpTestSuite()
	{
		char tmpl[] = "/tmp/qor-forms-XXXXXX";
		ASSERT_TRUE(mkdtemp(tmpl));
		dir = tmpl;
		std::string cmd = "python3 " QOR_DATAFILE_FIXTURES "/write_forms.py "+dir;
		ASSERT_EQ(0, std::system(cmd.c_str()));
	}

	static void TearDownTestSuite()
	{
		std::system(("rm -rf "+dir).c_str());
	}

	static std::string read(const std::string& name)
	{
		std::ifstream file(dir+"/"+name, std::ios::binary);
		std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		EXPECT_FALSE(data.empty()) << name;
		return data;
	}

	/// Loads every statement through a loader: directly from the binary form, else statement by statement.
	static std::string record(const std::string& data, const std::vector<std::string>& keywords)
	{
		Qor::IO::Memory mem(data.data(), data.size());
		Parser parser(mem, "t");
		QorTest::Recorder rec(keywords);
		try
		{
			rec.load(parser);
		}
		catch(const std::exception& e)
		{
			return rec.out+" | error: "+e.what();
		}
		return rec.out;
	}
};

std::string Forms::dir;

std::string hex(const void* data, std::size_t size)
{
	std::string out;
	for(std::size_t i=0; i<size; ++i)
		out += Qor::format("%02x", static_cast<const unsigned char*>(data)[i]);
	return out;
}

std::string double_hex(double x)
{
	std::uint64_t bits;
	std::memcpy(&bits, &x, 8);
	return Qor::format("%016x", bits);
}

/// One line per statement: depth, keyword, then letter:value with strings in hex and floats as bits.
void flat_dump(const Statement& st, unsigned depth, std::string& out)
{
	out += Qor::format("%d %s", depth, st.keyword);
	for(const Value& v: st.args)
	{
		out += Qor::format(" %c:", v.sig);
		switch(v.sig)
		{
		case 'i': out += Qor::format("%d", v.value.value<std::int64_t>()); break;
		case 'f': out += double_hex(v.value.value<double>()); break;
		case 'b': out += (v.value.value<bool>() ? "1" : "0"); break;
		case 's': out += hex(v.value.value<std::string>().data(), v.value.value<std::string>().size()); break;
		case 'e': out += hex(v.value.value<Symbol>().name.data(), v.value.value<Symbol>().name.size()); break;
		}
	}
	out += '\n';
	for(const Statement& s: st.sub)
		flat_dump(s, depth+1, out);
}

const std::vector<std::string> common_keywords =
{
	"name", "count", "negative", "big", "small", "ratio", "scale", "on", "off", "empty", "quoted",
	"nothing", "block", "x", "y", "inner", "deep", "bare"
};

const std::vector<std::string> rich_keywords = { "vertex", "normal", "texcoord", "material", "tree", "leaf", "ints" };

} // namespace

TEST_F(Forms, SameStatementsInEveryForm)
{
	std::string text = parse_all(read("common.qdt"));
	EXPECT_EQ(std::string::npos, text.find("error")) << text;
	EXPECT_EQ(0u, text.find("name s:\"kaleidoscope\" | count i:42 | negative i:-65 | big i:4611686018427387903"));
	EXPECT_EQ(text, parse_all(read("common.qdb")));
	EXPECT_EQ(text, parse_all(read("common.json")));

	std::string rich = parse_all(read("rich.qdt"));
	EXPECT_EQ(std::string::npos, rich.find("error")) << rich;
	EXPECT_EQ(rich, parse_all(read("rich.qdb")));
	// In the binary form compressed data starts right after the "__z" statement.
	EXPECT_EQ(rich, parse_all(read("zipped.qdb")));
}

// From a file the input comes a buffer at a time: statements, numbers and strings that straddle
// two buffers read as they do from memory.
TEST_F(Forms, FilesLongerThanTheReadBuffer)
{
	const unsigned copies = 100;
	const std::string text = read("rich.qdt");
	const std::string binary = read("rich.qdb");
	const std::string::size_type body = binary.find_first_not_of('\n', binary.find(';')+1);
	const std::string json = read("common.json");
	struct Case
	{
		std::string one;
		std::string head;
		std::string repeated;
		std::string separator;
		std::string tail;
	};
	const Case cases[] =
	{
		{ text, "", text, "", "" },
		{ binary, binary.substr(0, body), binary.substr(body), "", "" },
		{ "["+json+"]", "[", json, ",", "]" },
	};
	for(const Case& c: cases)
	{
		std::string expected = parse_all(c.one);
		ASSERT_EQ(std::string::npos, expected.find("error")) << expected;
		std::string data = c.head;
		for(unsigned k=0; k<copies; ++k)
		{
			data += (k ? c.separator : std::string())+c.repeated;
			if(k)
				expected += " | "+parse_all(c.one);
		}
		data += c.tail;
		ASSERT_GT(data.size(), 32768u);

		const std::string path = dir+"/long";
		{
			std::ofstream(path, std::ios::binary) << data;
		}
		Qor::IO::BufferedFile file(path);
		Parser parser(file, "t");
		std::string got;
		for(Statement st=parser.parse(); st.valid; st=parser.parse())
			got += (got.empty() ? "" : " | ")+QorTest::dump(st);
		EXPECT_EQ(expected, got) << c.one.substr(0, 20);
		EXPECT_EQ(expected, parse_all(data));
	}
}

// Direct loading from the binary form gives a loader what statement loading gives it.
TEST_F(Forms, DirectLoadingMatchesStatements)
{
	std::string text = parse_all(read("rich.qdt"));
	EXPECT_EQ(text, record(read("rich.qdt"), rich_keywords));
	EXPECT_EQ(text, record(read("rich.qdb"), rich_keywords));
	EXPECT_EQ(text, record(read("zipped.qdb"), rich_keywords));

	std::string common = parse_all(read("common.qdt"));
	EXPECT_EQ(common, record(read("common.qdb"), common_keywords));
	EXPECT_EQ(common, record(read("common.json"), common_keywords));
}

// Every float statement carries, as a string, the bits of the double python's struct reads from
// the same bytes (zero for subnormals, infinity for NaN patterns).
TEST_F(Forms, FloatsMatchStruct)
{
	std::string data = read("floats.qdb");
	Qor::IO::Memory mem(data.data(), data.size());
	Parser parser(mem, "floats");
	unsigned n = 0;
	for(Statement st=parser.parse(); st.valid; st=parser.parse())
	{
		ASSERT_EQ("fs", st.get_signature());
		EXPECT_EQ(st.args[1].value.value<std::string>(), double_hex(st.args[0].value.value<double>())) << "statement " << n;
		++n;
	}
	EXPECT_EQ(3u*312, n);
}

TEST_F(Forms, JsonMapsAsPythonWroteIt)
{
	std::string data = read("jsonmap.json");
	Qor::IO::Memory mem(data.data(), data.size());
	Parser parser(mem, "map");
	std::string out;
	for(Statement st=parser.parse(); st.valid; st=parser.parse())
		flat_dump(st, 0, out);
	EXPECT_EQ(read("jsonmap.expected"), out);
	// The file ends in a line feed after the value; that is the end of the data, too.
	EXPECT_FALSE(parser.has_data());
}

namespace {

/// Takes one integer of each parameter type and writes down what arrived.
class IntegerSink: public Loader
{
public:
	std::string out;

	IntegerSink()
	{
		add("i8", &IntegerSink::take<std::int8_t>);
		add("u8", &IntegerSink::take<std::uint8_t>);
		add("i16", &IntegerSink::take<std::int16_t>);
		add("u16", &IntegerSink::take<std::uint16_t>);
		add("i32", &IntegerSink::take<std::int32_t>);
		add("u32", &IntegerSink::take<std::uint32_t>);
		add("i64", &IntegerSink::take<std::int64_t>);
		add("u64", &IntegerSink::take<std::uint64_t>);
		add("u8s", &IntegerSink::take_list);
	}

private:
	template<typename T>
	void take(T value) { out += std::to_string(value); }

	void take_list(const std::vector<std::uint8_t>& values)
	{
		for(std::uint8_t v: values)
			out += std::to_string(v);
	}
};

std::string load_integer(const std::string& data)
{
	Qor::IO::Memory mem(data.data(), data.size());
	Parser parser(mem, "t");
	IntegerSink sink;
	try
	{
		sink.load(parser);
	}
	catch(const std::exception& e)
	{
		return e.what();
	}
	return sink.out;
}

const std::string range_refused = "Qor::DataFile::argument_out_of_range ";
const std::string beyond_64_bits = "integer out of range [-9223372036854775808, 9223372036854775807]";

std::string not_64_bit(const std::string& value)
{
	return "Qor::lexical_error (conversion of '"+value+"' to 64-bit integer)";
}

/// What loading gives; empty for the value itself.  The text and JSON forms share theirs.
struct IntegerRangeCase
{
	std::string keyword;
	std::string value;
	std::string text;
	std::string binary;
};

} // namespace

// Each integer parameter type at both bounds and one past each, in every form.
TEST_F(Forms, IntegersOutsideTheParameterTypeAreRefused)
{
	const std::vector<IntegerRangeCase> cases =
	{
		{ "i8", "-129", range_refused+"(-129 out of range [-128, 127])", "=" },
		{ "i8", "-128", "", "" },
		{ "i8", "127", "", "" },
		{ "i8", "128", range_refused+"(128 out of range [-128, 127])", "=" },
		{ "u8", "-1", range_refused+"(-1 out of range [0, 255])", "=" },
		{ "u8", "0", "", "" },
		{ "u8", "255", "", "" },
		{ "u8", "256", range_refused+"(256 out of range [0, 255])", "=" },
		{ "i16", "-32769", range_refused+"(-32769 out of range [-32768, 32767])", "=" },
		{ "i16", "-32768", "", "" },
		{ "i16", "32767", "", "" },
		{ "i16", "32768", range_refused+"(32768 out of range [-32768, 32767])", "=" },
		{ "u16", "-1", range_refused+"(-1 out of range [0, 65535])", "=" },
		{ "u16", "0", "", "" },
		{ "u16", "65535", "", "" },
		{ "u16", "65536", range_refused+"(65536 out of range [0, 65535])", "=" },
		{ "i32", "-2147483649", range_refused+"(-2147483649 out of range [-2147483648, 2147483647])", "=" },
		{ "i32", "-2147483648", "", "" },
		{ "i32", "2147483647", "", "" },
		{ "i32", "2147483648", range_refused+"(2147483648 out of range [-2147483648, 2147483647])", "=" },
		{ "u32", "-1", range_refused+"(-1 out of range [0, 4294967295])", "=" },
		{ "u32", "0", "", "" },
		{ "u32", "4294967295", "", "" },
		{ "u32", "4294967296", range_refused+"(4294967296 out of range [0, 4294967295])", "=" },
		{ "i64", "-9223372036854775809", not_64_bit("-9223372036854775809"), beyond_64_bits },
		{ "i64", "-9223372036854775808", "", "" },
		{ "i64", "9223372036854775807", "", "" },
		{ "i64", "9223372036854775808", not_64_bit("9223372036854775808"), beyond_64_bits },
		{ "u64", "-1", range_refused+"(-1 out of range [0, 18446744073709551615])", "=" },
		{ "u64", "0", "", "" },
		{ "u64", "9223372036854775807", "", "" },
		// Arguments are signed 64-bit: the top half of the unsigned range cannot be written.
		{ "u64", "18446744073709551615", not_64_bit("18446744073709551615"), beyond_64_bits },
		{ "u64", "18446744073709551616", not_64_bit("18446744073709551616"), beyond_64_bits },
		{ "u8s", "-1", range_refused+"(-1 out of range [0, 255])", "=" },
		{ "u8s", "255", "", "" },
		{ "u8s", "256", range_refused+"(256 out of range [0, 255])", "=" },
	};

	for(const IntegerRangeCase& c: cases)
	{
		std::string name = "range_"+c.keyword+"_"+c.value;
		std::string text = (c.text.empty() ? c.value : "t:1: "+c.text);
		std::string binary = (c.binary=="=" ? c.text : c.binary);
		binary = (binary.empty() ? c.value : "t: "+binary);
		EXPECT_EQ(text, load_integer(read(name+".qdt"))) << name;
		EXPECT_EQ(text, load_integer(read(name+".json"))) << name;
		EXPECT_EQ(binary, load_integer(read(name+".qdb"))) << name;
	}
}
