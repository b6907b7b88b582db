#include <string>
#include <gtest/gtest.h>
#include "datafile/exceptions.h"
#include "datafile/text_parser.h"
#include "tests/datafile/statement_dump.h"

using QorTest::parse_all;

namespace {

struct TextCase
{
	const char* input;
	const char* expected;
};

const TextCase text_cases[] =
{
	// Comments and blanks
	{ "/*/ kw;", "kw" },
	{ "/**/kw/* a // b */;// c\n", "kw" },
	{ "kw; // no line feed", "kw | error: t:1: Qor::DataFile::parse_error (at end of input)" },
	{ "kw; /* open", "kw | error: t:1: Qor::DataFile::parse_error (at end of input)" },
	{ "kw a/b;", "error: t:1: Qor::DataFile::parse_error (after '/')" },
	// Numbers
	{ "kw 0x1F 017 -12 +7 0 0x;", "kw i:31 i:15 i:-12 i:7 i:0 i:0" },
	{ "kw 1e5 1.e5 .5 -.5 1. 2E-2;", "kw f:100000 f:100000 f:0.5 f:-0.5 f:1 f:0.02" },
	{ "kw 12abc;", "error: t:1: Qor::DataFile::parse_error (after '12a')" },
	{ "kw 019;", "error: t:1: Qor::DataFile::parse_error (after '019')" },
	{ "kw 09;", "error: t:1: Qor::lexical_error (conversion of '09' to integer (base-8))" },
	{ "kw 0X1;", "error: t:1: Qor::DataFile::parse_error (after '0X')" },
	{ "kw 1e ;", "error: t:1: Qor::DataFile::parse_error (after '1e ')" },
	{ "kw - ;", "error: t:1: Qor::DataFile::parse_error (after '- ')" },
	// Strings and base64
	{ "kw \"a\\\"b\" \"x\ny\" \"\";", "kw s:\"a\\\"b\" s:\"x\\ny\" s:\"\"" },
	{ "kw \"a\"b;", "error: t:1: Qor::DataFile::parse_error (after '\"a\"b')" },
	{ "kw \"\\q\";", "error: t:1: std::invalid_argument (c_unescape)" },
	{ "kw =aGk= =aGk== ==;", "kw s:\"hi\" s:\"hi\" s:\"\"" },
	{ "kw =/w==;", "kw s:\"\\377\"" },
	{ "kw =aGk ;", "error: t:1: Qor::DataFile::parse_error (after '=aGk ')" },
	// Identifiers
	{ "kw true false True FALSE \\true \\2d a-b_c;", "kw b:true b:false e:True e:FALSE b:true e:2d e:a-b_c" },
	{ "a \";\" \"{\" \"}\";", "a s:\";\" s:\"{\" s:\"}\"" },
	{ "kw \\ ;", "error: t:1: Qor::DataFile::parse_error (after '\\')" },
	{ "kw \xc3\xa9;", "error: t:1: Qor::DataFile::parse_error (after '\xc3')" },
	// Statement structure
	{ "a 1 { b; c { d; }; }; e;", "a i:1 { b; c { d; }; } | e" },
	{ "\"kw\";", "error: t:1: Qor::DataFile::syntax_error (at 'kw')" },
	{ "\"\";", "error: t:1: Qor::DataFile::syntax_error (at '\"\"')" },
	{ "5;", "error: t:1: Qor::DataFile::syntax_error (at '5')" },
	{ " { a; };", "error: t:1: Qor::DataFile::syntax_error (at '{')" },
	{ ";", "error: t:1: Qor::DataFile::syntax_error (at ';')" },
	{ "a { ; };", "error: t:1: Qor::DataFile::syntax_error (at ';')" },
	{ "a } ;", "error: t:1: Qor::DataFile::syntax_error (at '}')" },
	{ "a { b; } c;", "error: t:1: Qor::DataFile::syntax_error (at 'c')" },
	// Truncated files
	{ "kw 1;", "kw i:1" },
	{ "kw 1", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
	{ "kw 1 ", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
	{ "kw {", "kw" },
	{ "kw { a; }", "kw { a; }" },
	{ "kw { a; } ", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
	{ "kw { ", "kw { <end>; }" },
	{ "kw", "" },
	// Lines count line feeds only
	{ "a;\n\n b\n 1;\nc x;", "a | b i:1 | c e:x" },
	{ "a;\n\nb 1 2\n;\n\"x\";", "a | b i:1 i:2 | error: t:5: Qor::DataFile::syntax_error (at 'x')" },
	{ "a;\r\rb\r2;\r5;", "a | b i:2 | error: t:1: Qor::DataFile::syntax_error (at '5')" },
	// Control statements
	{ "__src \"part2\"; a; __src \"\"; b;", "a | b" },
	{ "__end; garbage \"\\q\" {{{", "" },
	{ "a; __end; { @ junk", "a" },
	{ "__src; a;", "error: t:1: Qor::type_mismatch (expected: std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >\nactual: void)" },
	{ "__src 1;", "error: t:1: Qor::type_mismatch (expected: std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >\nactual: long)" },
	{ "__custom 1 { x; }; a;", "a" },
};

} // namespace

TEST(TextParser, Table)
{
	for(const TextCase& c: text_cases)
		EXPECT_EQ(c.expected, parse_all(c.input)) << "input: " << c.input;
}

TEST(TextParser, NestingIsBounded)
{
	auto nested = [](unsigned depth) {
		std::string text;
		for(unsigned i=0; i<depth; ++i)
			text += "a{";
		text += "b;";
		for(unsigned i=0; i<depth; ++i)
			text += "};";
		return text;
	};
	unsigned max = Qor::DataFile::TextParser::MAX_DEPTH;
	EXPECT_EQ(std::string::npos, parse_all(nested(max)).find("error")) << "the deepest allowed nesting must load";
	EXPECT_EQ("error: t:1: nesting too deep", parse_all(nested(max+1)));
	// Far deeper than any stack would hold as recursion.
	EXPECT_EQ("error: t:1: nesting too deep", parse_all(nested(1000000)));
}

TEST(TextParser, Base64)
{
	using Qor::DataFile::TextParser;
	EXPECT_EQ("Man", TextParser::base64_decode("TWFu"));
	EXPECT_EQ("Ma", TextParser::base64_decode("=TW=E="));
	EXPECT_THROW(TextParser::base64_decode("TW.u"), std::invalid_argument);
}
