#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include "core/io/memory.h"
#include "core/stringcodec/codec_error.h"
#include "datafile/json_parser.h"
#include "datafile/parser.h"
#include "tests/datafile/recorder.h"
#include "tests/datafile/statement_dump.h"
#include "tests/datafile/toy_loaders.h"

using namespace Qor::DataFile;
using QorTest::parse_all;

TEST(JsonParser, Mapping)
{
	const std::pair<const char*, const char*> cases[] =
	{
		{ "{\"a\": 1, \"b\": \"x\"}", "a i:1 | b s:\"x\"" },
		{ "[1, \"x\"]", "[] i:1 | [] s:\"x\"" },
		{ "{\"p\": [1, [2, 3]]}", "p { p[] i:1; p[] { p[][] i:2; p[][] i:3; }; }" },
		{ "[[{\"k\": [true]}]]", "[] { [][] { k { k[] b:true; }; }; }" },
		{ "{\"o\": {\"x\": true, \"y\": null, \"z\": False}}", "o { x b:true; y e:null; z e:False; }" },
		{ "{\"n\": 010, \"m\": 0x}", "n i:8 | error: t:1: Qor::DataFile::parse_error (after '0x')" },
		{ "{\"n\": 1., \"m\": .5, \"k\": -.5e1, \"j\": 1E2, \"i\": +5, \"h\": -0}", "n f:1 | m f:0.5 | k f:-5 | j f:100 | i i:5 | h i:0" },
		{ "{}", "" },
		{ "[]", "" },
		{ "{\"a\": {}, \"b\": []}", "a | b" },
		{ "{\"a\": 1, \"a\": 2}", "a i:1 | a i:2" },
		// Quoted punctuation is a string, never structure.
		{ "{\"]\": \"}\", \",\": [\":\"]}", "] s:\"}\" | , { ,[] s:\":\"; }" },
		// Nothing after the top-level value is read.
		{ "{\"a\": 1} junk {", "a i:1" },
		{ "[1]\n\n", "[] i:1" },
		{ "{\"a\": \"x\ny\",\n\"b\": [1,\n2x]}", "a s:\"x\\ny\" | error: t:4: Qor::DataFile::parse_error (after '2x')" },
		// Errors.
		{ "{\"a\": 1,}", "a i:1 | error: t:1: Qor::DataFile::syntax_error (at '}')" },
		{ "[1,]", "[] i:1 | error: t:1: Qor::DataFile::syntax_error (at ']')" },
		{ "{\"a\": [1,]}", "error: t:1: Qor::DataFile::syntax_error (at ']')" },
		{ "{\"a\" 1}", "error: t:1: Qor::DataFile::syntax_error (at '1')" },
		{ "{1: 2}", "error: t:1: Qor::DataFile::syntax_error (at '1')" },
		{ "{\"a\": 1 \"b\": 2}", "a i:1 | error: t:1: Qor::DataFile::syntax_error (at 'b')" },
		{ "{\"a\": }", "error: t:1: Qor::DataFile::syntax_error (at '}')" },
		{ "[}", "error: t:1: Qor::DataFile::syntax_error (at '}')" },
		{ "{\"a\": \"abc\"x}", "error: t:1: Qor::DataFile::parse_error (after '\"abc\"x')" },
		{ "{\"a\": -}", "error: t:1: Qor::DataFile::parse_error (after '-')" },
		{ "{\"a\": 1e}", "error: t:1: Qor::DataFile::parse_error (after '1e')" },
		{ "{\"a\": 1e+x}", "error: t:1: Qor::DataFile::parse_error (after '1e+x')" },
		{ "{\"a\": 1.2.3}", "error: t:1: Qor::DataFile::parse_error (after '1.2.')" },
		{ "{\"a\": tru3}", "error: t:1: Qor::DataFile::parse_error (after 'tru3')" },
		{ "{\"a\": @}", "error: t:1: Qor::DataFile::parse_error (after '@')" },
		{ "{\"a\": \"abc", "error: t:1: Qor::DataFile::parse_error (after '\"abc')" },
		{ "{\"n\": 08}", "error: t:1: Qor::lexical_error (conversion of '08' to integer (base-8))" },
		// Strings are checked as UTF-8.
		{ "{\"a\": \"\xC3\xA9\", \"b\": \"\xFF\"}", "a s:\"\\303\\251\" | error: t:1: Qor::StringCodec::invalid_sequence (FF (incomplete UTF-8 character))" },
		{ "{\"s\": \"\\q\"}", "error: t:1: std::invalid_argument (JsonParser::unescape)" },
		// The end of the input before a value is closed is an error; nothing cut is handed on.
		{ "{\"a\": [1, 2", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
		{ "{\"a\": [1, 2,", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
		{ "{\"a\": [", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
		{ "{\"a\": {\"b\"", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
		{ "{\"a\": {\"b\": 1}\n,\"c\": {", "a { b i:1; } | error: t:2: Qor::DataFile::syntax_error (at end of input)" },
		{ "{\"a\":", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
		{ "{\"a\"", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
		{ "{\"a\": 1", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
		{ "{\"a\": tru", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
		{ "[1", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
		{ "[", "error: t:1: Qor::DataFile::syntax_error (at end of input)" },
		// A whole member is handed on; the top level then finds the end where it is due to close.
		{ "{\"a\": 1 ", "a i:1 | error: t:1: Qor::DataFile::syntax_error (at end of input)" },
		{ "{\"a\": {\"b\": 1}", "a { b i:1; } | error: t:1: Qor::DataFile::syntax_error (at end of input)" },
		{ "[true,", "[] b:true | error: t:1: Qor::DataFile::syntax_error (at end of input)" },
		// Top-level members beginning with "__" are control statements.
		{ "{\"__src\": \"p\", \"a\": 1, \"__end\": {}, \"b\": 2}", "a i:1" },
		{ "{\"o\": {\"__end\": {}}, \"b\": 2}", "o { __end; } | b i:2" },
		// A blank before the bracket makes it the text form.
		{ " {\"a\": 1}", "error: t:1: Qor::DataFile::syntax_error (at '{')" },
	};
	// Small buffers make every token cross the end of the bytes held in memory.
	for(unsigned window: { 0, 1, 2, 3, 5 })
		for(const auto& c: cases)
			EXPECT_EQ(c.second, parse_all(c.first, false, "t", window)) << c.first << ", window " << window;
}

// The same limit and the same words as the other forms.
TEST(JsonParser, NestingIsBounded)
{
	// Only the error, not the statements before it.
	auto error_of_nested = [](unsigned depth) {
		std::string out = parse_all(std::string(depth, '[')+std::string(depth, ']'));
		std::string::size_type pos = out.find("error: ");
		return (pos==std::string::npos ? std::string() : out.substr(pos));
	};
	// The outermost array holds the top-level statements and is no level of its own.
	unsigned max = JsonParser::MAX_DEPTH+1;
	EXPECT_EQ("", error_of_nested(max)) << "the deepest allowed nesting must load";
	EXPECT_EQ("error: t:1: nesting too deep", error_of_nested(max+1));
	EXPECT_EQ("error: t:1: nesting too deep", error_of_nested(1000000));
}

TEST(JsonParser, SourcesAndLines)
{
	std::string text = "{\n\"a\": 1,\n\"__src\": \"part\",\n\"b\":\n  [2],\n\"c\": 3,\n}";
	Qor::IO::Memory mem(text.data(), text.size());
	Parser parser(mem, "scene");
	std::string where;
	try
	{
		for(Statement st=parser.parse(); st.valid; st=parser.parse())
			where += st.get_location()+' '+(st.sub.empty() ? std::string() : st.sub.front().get_location()+' ');
	}
	catch(const data_error& e)
	{
		where += e.what();
	}
	EXPECT_EQ("scene:2 scene[part]:4 scene[part]:5 scene[part]:6 scene[part]:7: Qor::DataFile::syntax_error (at '}')", where);
}

// A closed value ends the data: loading stops although bytes follow it.
TEST(JsonParser, LoadingEnds)
{
	const char* texts[] = { "{\"a\": 1}\n", "{\"a\": 1}  \r\n\t", "{\"a\": 1}{\"b\": 2}" };
	for(const char* t: texts)
	{
		QorTest::Recorder rec({ "a", "b" });
		EXPECT_EQ("", QorTest::load_text(rec, t)) << t;
		EXPECT_EQ("a i:1", rec.out) << t;

		std::string text = t;
		Qor::IO::Memory mem(text.data(), text.size());
		Parser parser(mem, "t");
		EXPECT_TRUE(parser.parse().valid);
		EXPECT_TRUE(parser.has_data());
		EXPECT_FALSE(parser.parse().valid);
		EXPECT_FALSE(parser.has_data()) << t;
		EXPECT_FALSE(parser.peek(0));
	}

	// A value cut off by the end of the stream is an error, not a short file.
	QorTest::Recorder rec({ "a", "a[]" });
	EXPECT_EQ("t:1: Qor::DataFile::syntax_error (at end of input)", QorTest::load_text(rec, "{\"a\": [1"));
}

// Every cut of a document: what is handed on is whole statements of the document, and the cut
// is an error.
TEST(JsonParser, EveryCut)
{
	const std::string text = "{\"renderable\": \"content\",\n\"clear\": {\"color\": [0, 0.5, -1e2, 1]},\n"
		"\"step\": [\"\", \"content\"],\n\"postprocessor\": {\"type\": \"film_grain\", \"strength\": 0.15},\n"
		"\"postprocessor\": {\"type\": vignette, \"on\": true, \"next\": null, \"list\": [[], {}]}}";
	std::string whole = parse_all(text);
	ASSERT_EQ(std::string::npos, whole.find("error")) << whole;
	for(std::size_t size=1; size<text.size(); ++size)
	{
		std::string out = parse_all(text.substr(0, size));
		std::string::size_type error = out.find("error: ");
		ASSERT_NE(std::string::npos, error) << "cut to " << size << " bytes loads: " << out;
		if(error)
		{
			EXPECT_EQ(0u, (whole+" | ").find(out.substr(0, error))) << "cut to " << size << " bytes: " << out;
		}
		// A string cut open is a malformed token, any other cut a missing one.
		EXPECT_TRUE(out.find("(at end of input)", error)!=std::string::npos || out.find("parse_error (after '\"", error)!=std::string::npos)
			<< "cut to " << size << " bytes: " << out;
	}
}

TEST(JsonParser, Unescape)
{
	const std::pair<const char*, const char*> cases[] =
	{
		{ "plain", "plain" },
		{ "\\u00e9\\u00E9", "\xC3\xA9\xC3\xA9" },
		{ "\\\"\\\\\\/\\b\\f\\n\\r\\t", "\"\\/\b\f\n\r\t" },
		{ "\\u0041\\u20ac", "A\xE2\x82\xAC" },
		{ "caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80" },
	};
	for(const auto& c: cases)
		EXPECT_EQ(c.second, JsonParser::unescape(c.first)) << c.first;

	const char* bad_escapes[] = { "\\q", "\\u12", "\\u12G4", "abc\\", "\\U0041", "\\x41" };
	for(const char* b: bad_escapes)
	{
		try
		{
			JsonParser::unescape(b);
			ADD_FAILURE() << b;
		}
		catch(const std::invalid_argument& e)
		{
			EXPECT_STREQ("JsonParser::unescape", e.what()) << b;
		}
	}

	// Surrogate halves and the two noncharacters are refused, unpaired or paired; so is bad UTF-8.
	const char* bad_chars[] = { "\\ud83d\\ude00", "\\udfff", "\\uFFFE", "\\uffff" };
	for(const char* b: bad_chars)
		EXPECT_THROW(JsonParser::unescape(b), Qor::StringCodec::invalid_character) << b;
	const char* bad_bytes[] = { "\xC3", "\xC0\x80", "a\xFF" };
	for(const char* b: bad_bytes)
		EXPECT_THROW(JsonParser::unescape(b), Qor::StringCodec::invalid_sequence) << b;
}
