#include <sstream>
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include "datafile/exceptions.h"
#include "datafile/text_parser.h"
#include "tests/datafile/fixture_files.h"
#include "tests/datafile/statement_dump.h"

using QorTest::parse_all;

namespace {

using namespace std::string_literals;

struct TextCase
{
	std::string input;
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
	{ "kw -0 -0.5 +.5e+1 0. .e1;", "kw i:0 f:-0.5 f:5 f:0 f:0" },
	// A leading zero takes no exponent: it begins another base.
	{ "kw 0e5;", "error: t:1: Qor::DataFile::parse_error (after '0e')" },
	{ "kw 1.5.3;", "error: t:1: Qor::DataFile::parse_error (after '1.5.')" },
	{ "kw - ;", "error: t:1: Qor::DataFile::parse_error (after '- ')" },
	// Strings and base64
	{ "kw \"a\\\"b\" \"x\ny\" \"\";", "kw s:\"a\\\"b\" s:\"x\\ny\" s:\"\"" },
	{ "kw \"a\"b;", "error: t:1: Qor::DataFile::parse_error (after '\"a\"b')" },
	// Bad escapes are quoted with the offset of their backslash in the string.
	{ "kw \"\\q\";", "error: t:1: Invalid escape '\\q' at offset 0 of the string" },
	{ "kw \"ab\\u12\";", "error: t:1: Invalid escape '\\u' at offset 2 of the string" },
	{ "kw \"\\7\";", "error: t:1: Invalid escape '\\7' at offset 0 of the string" },
	{ "kw \"\\x4g\";", "error: t:1: Invalid escape '\\x4g' at offset 0 of the string" },
	{ "kw \"\\\x01\";", "error: t:1: Invalid escape '\\\\001' at offset 0 of the string" },
	// An escape cut off by the closing quote would drop its bytes without a word.
	{ "a;\nkw \"glow.png\\x4\";", "a | error: t:2: Incomplete escape '\\x4' at offset 8 of the string" },
	{ "kw \"\\x\";", "error: t:1: Incomplete escape '\\x' at offset 0 of the string" },
	{ "kw \"\\0\";", "error: t:1: Incomplete escape '\\0' at offset 0 of the string" },
	{ "kw \"a\\01\";", "error: t:1: Incomplete escape '\\01' at offset 1 of the string" },
	{ "kw \"\\000\";", "kw s:\"\\000\"" },
	{ "kw \"\\x41\\101\\\\x\\\"\\n\";", "kw s:\"AA\\\\x\\\"\\n\"" },
	{ "kw =aGk= =aGk== ==;", "kw s:\"hi\" s:\"hi\" s:\"\"" },
	{ "kw =/w==;", "kw s:\"\\377\"" },
	{ "kw =aGk ;", "error: t:1: Qor::DataFile::parse_error (after '=aGk ')" },
	// Identifiers
	{ "kw true false True FALSE \\true \\2d a-b_c;", "kw b:true b:false e:True e:FALSE b:true e:2d e:a-b_c" },
	{ "a \";\" \"{\" \"}\";", "a s:\";\" s:\"{\" s:\"}\"" },
	{ "kw \\ ;", "error: t:1: Qor::DataFile::parse_error (after '\\')" },
	// Bytes that form no token are quoted escaped, a NUL too.
	{ "kw \xc3\xa9;", "error: t:1: Qor::DataFile::parse_error (after '\\303')" },
	{ "kw \xff;", "error: t:1: Qor::DataFile::parse_error (after '\\377')" },
	{ "kw \0;"s, "error: t:1: Qor::DataFile::parse_error (after '\\000')" },
	{ "kw 1\0;"s, "error: t:1: Qor::DataFile::parse_error (after '1\\000')" },
	// Statement structure
	{ "a 1 { b; c { d; }; }; e;", "a i:1 { b; c { d; }; } | e" },
	{ "\"kw\";", "error: t:1: Qor::DataFile::syntax_error (at 'kw')" },
	{ "\"\";", "error: t:1: Qor::DataFile::syntax_error (at '\"\"')" },
	{ "\"\\000\xff\";", "error: t:1: Qor::DataFile::syntax_error (at '\\000\\377')" },
	{ "5;", "error: t:1: Qor::DataFile::syntax_error (at '5')" },
	{ " { a; };", "error: t:1: Qor::DataFile::syntax_error (at '{')" },
	{ ";", "error: t:1: Qor::DataFile::syntax_error (at ';')" },
	{ "a { ; };", "error: t:1: Qor::DataFile::syntax_error (at ';')" },
	{ "a } ;", "error: t:1: Qor::DataFile::syntax_error (at '}')" },
	{ "a { b; } c;", "error: t:1: Qor::DataFile::syntax_error (at 'c')" },
	// Truncated files: the end of the input before a statement is closed is an error; only a
	// missing ';' after the very last '}' is let pass.
	{ "kw 1;", "kw i:1" },
	{ "kw 1;\n", "kw i:1" },
	{ "kw { a; }", "kw { a; }" },
	{ "kw { a { b; }; }", "kw { a { b; }; }" },
	{ "kw 1", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
	{ "kw 1 ", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
	{ "kw \"ab", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
	{ "kw", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
	{ "a;\nkw", "a | error: t:2: Qor::DataFile::syntax_error (at end of input)" },
	{ "a;\nkw\n", "a | error: t:3: Qor::DataFile::syntax_error (at end of input)" },
	{ "kw {", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
	{ "kw { ", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
	{ "kw {\n\ta;\n", "error: t:3: Qor::DataFile::syntax_error (at end of input)" },
	{ "kw { a;", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
	{ "kw { a 1", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
	{ "kw { a { b; }", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
	{ "kw { a { b; }; ", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
	{ "kw { a; } ", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
	// Lines count line feeds only, those in strings and comments too
	{ "a \"x\ny\n\" 1.5 // c\n;\nb /* \n*/ 0x1G;", "a s:\"x\\ny\\n\" f:1.5 | error: t:6: Qor::DataFile::parse_error (after '0x1G')" },
	{ "a;\n\n b\n 1;\nc x;", "a | b i:1 | c e:x" },
	{ "a;\n\nb 1 2\n;\n\"x\";", "a | b i:1 i:2 | error: t:5: Qor::DataFile::syntax_error (at 'x')" },
	{ "a;\r\rb\r2;\r5;", "a | b i:2 | error: t:1: Qor::DataFile::syntax_error (at '5')" },
	// Control statements
	{ "__src \"part2\"; a; __src \"\"; b;", "a | b" },
	{ "__src \"p\\000\"; 5;", "error: t[p\\000]:1: Qor::DataFile::syntax_error (at '5')" },
	{ "__end; garbage \"\\q\" {{{", "" },
	{ "a; __end; { @ junk", "a" },
	{ "__src; a;", "error: t:1: Qor::type_mismatch (expected: std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >\nactual: void)" },
	{ "__src 1;", "error: t:1: Qor::type_mismatch (expected: std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >\nactual: long)" },
	{ "__custom 1 { x; }; a;", "a" },
};

} // namespace

TEST(TextParser, Table)
{
	// Tokens read in place must end where the byte-by-byte reading ends them: through small
	// buffers every token crosses the end of the bytes held.
	for(unsigned window: { 0, 1, 2, 3, 5 })
		for(const TextCase& c: text_cases)
			EXPECT_EQ(c.expected, parse_all(c.input, false, "t", window)) << "input: " << c.input << ", window " << window;
}

// A word of 100,000 bytes would make a message of 100 KB: its start and length stand instead.
TEST(TextParser, LongWordsAreQuotedByTheirStart)
{
	const std::string word(100000, 'w');
	const std::string quoted = std::string(64, 'w')+"... (100000 bytes)";
	EXPECT_EQ("error: t:1: Qor::DataFile::syntax_error (at '"+quoted+"')", parse_all("\""+word+"\";"));
	EXPECT_EQ("error: t:1: Qor::DataFile::parse_error (after '\""+std::string(63, 'w')+"... (100003 bytes)')", parse_all("kw \""+word+"\"x;"));
	EXPECT_EQ("error: t:1: Qor::lexical_error (conversion of '"+std::string(64, '1')+"... (100000 bytes)' to 64-bit integer)",
		parse_all("kw "+std::string(100000, '1')+";"));
}

namespace {

std::string demo_file(const std::string& name)
{
	std::string text = QorTest::read_file(std::string(QOR_DEMO_DATA_SOURCE "/")+name);
	if(text.empty())
		throw std::runtime_error("cannot read "+name);
	return text;
}

/// The file up to the end of the first occurrence of a text.
std::string cut_after(const std::string& text, const std::string& through)
{
	std::string::size_type pos = text.find(through);
	if(pos==std::string::npos)
		throw std::runtime_error("no '"+through+"' to cut after");
	return text.substr(0, pos+through.size());
}

/// Whether a cut can have left whole statements only: it is right after a '}', or the last line
/// with more than blanks or a line comment ends in ';'.
bool ends_between_statements(const std::string& cut)
{
	if(!cut.empty() && cut.back()=='}')
		return true;
	std::istringstream in(cut);
	std::string line, last;
	while(std::getline(in, line))
	{
		std::string::size_type first = line.find_first_not_of(" \t\r");
		if(first!=std::string::npos && line.compare(first, 2, "//"))
			last = line.substr(first, line.find_last_not_of(" \t\r")+1-first);
	}
	return last.empty() || last.back()==';';
}

} // namespace

// The demo's own files cut short, as a failed copy or a full disk leaves them.
TEST(TextParser, CutDemoFiles)
{
	struct Cut
	{
		const char* file;
		const char* through;
		const char* expected;
	};
	const Cut cuts[] =
	{
		{ "close.camera", ";\nfie", "position i:0 i:0 f:1.8 | look_at i:0 i:0 i:0 | up_direction i:0 i:1 i:0"
			" | error: close.camera:4: Qor::DataFile::syntax_error (at end of input)" },
		{ "close.camera", "field_of_view 4", "position i:0 i:0 f:1.8 | look_at i:0 i:0 i:0 | up_direction i:0 i:1 i:0"
			" | error: close.camera:4: Qor::DataFile::syntax_error (at end of input)" },
		{ "kaleidoscope.mesh", "{", "error: kaleidoscope.mesh:2: Qor::DataFile::syntax_error (at end of input)" },
		{ "kaleidoscope.mesh", "vertex 8 -8;\n", "error: kaleidoscope.mesh:5: Qor::DataFile::syntax_error (at end of input)" },
		{ "kaleidoscope.mesh", "vertex -8 8", "error: kaleidoscope.mesh:5: Qor::DataFile::syntax_error (at end of input)" },
		{ "kaleidoscope.mesh", "vertex 8 8;\n}", "vertices e:VERTEX2 { vertex i:-8 i:-8; vertex i:8 i:-8; vertex i:-8 i:8; vertex i:8 i:8; }" },
		{ "kaleidoscope.seq", "postproces", "renderable s:\"content\" | clear { color i:0 i:0 i:0 i:1; } | step s:\"\" s:\"content\""
			" | error: kaleidoscope.seq:7: Qor::DataFile::syntax_error (at end of input)" },
		{ "kaleidoscope.seq", "strength 0.15;\n", "renderable s:\"content\" | clear { color i:0 i:0 i:0 i:1; } | step s:\"\" s:\"content\""
			" | error: kaleidoscope.seq:11: Qor::DataFile::syntax_error (at end of input)" },
	};
	for(const Cut& c: cuts)
		EXPECT_EQ(c.expected, parse_all(cut_after(demo_file(c.file), c.through), false, c.file)) << c.file << " cut after " << c.through;
}

// Every cut of every data file of the demo: what loads is whole statements of the file, and a
// cut that is not between two statements is an error.
TEST(TextParser, EveryCutOfTheDemoFiles)
{
	const char* files[] = { "background.mesh", "close.camera", "kaleidoscope.mesh", "kaleidoscope.seq",
		"lorvaneparty6.demo", "sprite.object", "techniques.qdc", "tilted.camera" };
	for(const char* f: files)
	{
		std::string text = demo_file(f);
		std::string whole = parse_all(text);
		ASSERT_EQ(std::string::npos, whole.find("error")) << f << ": " << whole;
		for(std::size_t size=0; size<text.size(); ++size)
		{
			std::string cut = text.substr(0, size);
			std::string out = parse_all(cut);
			std::string::size_type error = out.find("error: ");
			std::string loaded = out.substr(0, error==std::string::npos ? out.size() : (error ? error-3 : 0));
			if(!loaded.empty() && loaded!=whole)
			{
				EXPECT_EQ(0u, whole.find(loaded+" | ")) << f << " cut to " << size << " bytes: " << out;
			}
			if(error==std::string::npos)
			{
				EXPECT_TRUE(ends_between_statements(cut)) << f << " cut to " << size << " bytes loads: " << out;
			}
			else
			{
				// The end of the input, or a comment's '/' left alone by the cut.
				EXPECT_TRUE(out.find("(at end of input)", error)!=std::string::npos || out.find("(after '/')", error)!=std::string::npos)
					<< f << " cut to " << size << " bytes: " << out;
			}
		}
	}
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
