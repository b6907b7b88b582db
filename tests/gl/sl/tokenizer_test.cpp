// The tokenizer: token boundaries, comments, lines, directive hand-over and its errors.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/sl/tokenizer.h"

using namespace Qor::GL::SL;

namespace {

// Every token up to the end, each followed by "|"; an error ends the list with "!" and its text.
std::string tokens_of(const std::string& text)
{
	Tokenizer tok;
	tok.begin(text, "t.glsl");
	std::string result;
	try
	{
		for(int i = 0; i<100; ++i)
		{
			const std::string& t = tok.parse_token();
			if(t.empty())
				return result;
			result += t+"|";
		}
		return result+"(no end)";
	}
	catch(const invalid_shader_source& e)
	{
		return result+"!"+e.what();
	}
}

struct TokenCase
{
	const char* text;
	const char* tokens;
};

} // namespace

TEST(TokenizerTest, SplitsTextIntoTokens)
{
	const TokenCase cases[] = {
		{ "", "" },
		{ "  \n\t// only a comment\n/* and a block */ ", "" },
		{ "a+++b", "a|++|+|b|" },
		{ "x<<=2", "x|<<=|2|" },
		{ "a=<b", "a|=|<|b|" },
		{ "a->b", "a|-|>|b|" },
		{ "a/b", "a|/|b|" },
		{ "a/**/b", "a|b|" },
		{ "a /", "a|/|" },
		{ "_x1 y_2", "_x1|y_2|" },
		{ "10 1.5 1. 2.5e-3 1e10f 7u 0.5f 1.5u 1e5", "10|1.5|1.|2.5e-3|1e10f|7u|0.5f|1.5u|1e5|" },
		{ ".5", ".|5|" },
		{ "-1", "-|1|" },
		{ "1..2", "1.|.|2|" },
		{ "a&&b||c^^d!=e==f", "a|&&|b||||c|^^|d|!=|e|==|f|" },
		{ "{[(;,)]}", "{|[|(|;|,|)|]|}|" },
		{ "\"a\\\"b\" c", "\"a\\\"b\"|c|" },
		{ "\"a\\\\\" b\"", "\"a\\\\\" b\"|" },
		{ "\"open", "\"open|" },
		{ "\xc3\xa4", "\xc3|\xa4|" },
		{ "3x", "!t.glsl:1: Syntax error near '3': Garbage at end of numeric literal" },
		{ "0x1F", "!t.glsl:1: Syntax error near '0': Garbage at end of numeric literal" },
		{ "1e5u", "!t.glsl:1: Syntax error near '1e5': Garbage at end of numeric literal" },
		{ "2U", "!t.glsl:1: Syntax error near '2': Garbage at end of numeric literal" },
		{ "1e+", "!t.glsl:1: Syntax error near '1e+': Incomplete numeric literal" },
		{ "1ex", "!t.glsl:1: Syntax error near '1e': Incomplete numeric literal" },
		{ "a\n@", "a|!t.glsl:2: Syntax error near '@': Invalid character in source" },
		{ "a # b", "a|!t.glsl:1: Syntax error near '#': Invalid character in source" },
		{ "/* x\n */ #", "!t.glsl:2: Syntax error near '#': Invalid character in source" },
	};
	for(const TokenCase& c: cases)
		EXPECT_EQ(c.tokens, tokens_of(c.text)) << c.text;

	// A NUL continues no operator; the table of operators is never read past one.
	using namespace std::string_literals;
	EXPECT_EQ("a|+|\0|\0|b|"s, tokens_of("a+\0\0b"s));
	EXPECT_EQ("\0|<<=|\0|"s, tokens_of("\0<<=\0"s));
}

TEST(TokenizerTest, EndOfInputRepeats)
{
	Tokenizer tok;
	EXPECT_EQ("", tok.parse_token());
	const std::string text = "/* */";
	tok.begin(text, "t");
	EXPECT_EQ("", tok.parse_token());
	EXPECT_EQ("", tok.parse_token());
	EXPECT_EQ("", tok.peek_token(3));
}

TEST(TokenizerTest, PeekingKeepsOrderAndMovesTheLine)
{
	Tokenizer tok;
	const std::string text = "a\nb\n\nc";
	tok.begin(text, "t");
	EXPECT_EQ("c", tok.peek_token(2));
	EXPECT_EQ(4, tok.get_location().line);
	EXPECT_FALSE(tok.get_progress());
	EXPECT_EQ("a", tok.parse_token());
	EXPECT_TRUE(tok.get_progress());
	EXPECT_EQ("a", tok.get_last_token());
	EXPECT_EQ("b", tok.parse_token());
	try
	{
		tok.expect(";");
		FAIL();
	}
	catch(const parse_error& e)
	{
		// The line is where the tokenizer stands, past the look-ahead.
		EXPECT_STREQ("t:4: Parse error at 'c': expected ';'", e.what());
	}
	EXPECT_EQ("c", tok.get_last_token());
}

TEST(TokenizerTest, DirectiveLinesGoToTheSignal)
{
	Tokenizer tok;
	std::vector<std::string> seen;
	tok.signal_preprocess.connect([&]{
		std::string line;
		for(std::string t = tok.parse_token(); !t.empty(); t = tok.parse_token())
			line += t+" ";
		seen.push_back(line);
	});
	const std::string text1 = "#first 1\na /* x */ # b\n";
	const std::string text2 = "#first 1\n  /* c */ #second /\n#\nz";
	tok.begin(text1, "t");
	EXPECT_EQ("a", tok.parse_token());
	EXPECT_THROW(tok.parse_token(), syntax_error);
	tok.begin(text2, "t");
	EXPECT_EQ("z", tok.parse_token());
	const std::vector<std::string> expected = { "first 1 ", "first 1 ", "second / ", "" };
	EXPECT_EQ(expected, seen);
	EXPECT_EQ(4, tok.get_location().line);
}

TEST(TokenizerTest, LineDirectiveNumbersTheNextLine)
{
	Tokenizer tok;
	tok.signal_preprocess.connect([&]{
		tok.parse_token();
		Location loc;
		loc.name = "other";
		loc.line = 10;
		tok.set_location(loc);
	});
	// The lines after the directive count from 10, blank ones and comments too.
	const std::string text = "#line\na\n#line\n\nb\n#line\n// x\n/* y\n*/\n\nc";
	tok.begin(text, "t");
	EXPECT_EQ("a", tok.parse_token());
	EXPECT_EQ(10, tok.get_location().line);
	EXPECT_EQ("b", tok.parse_token());
	EXPECT_EQ(11, tok.get_location().line);
	EXPECT_EQ("c", tok.parse_token());
	EXPECT_EQ(14, tok.get_location().line);
	EXPECT_EQ("other", tok.get_location().name);
}

// An error inside a directive passes over the rest of its line and leaves the look-ahead intact.
TEST(TokenizerTest, DirectiveErrorRestoresTheText)
{
	Tokenizer tok;
	tok.signal_preprocess.connect([&]{
		tok.parse_token();
		throw invalid_shader_source(tok.get_location(), "bad");
	});
	const std::string text = "a\n#x y\nb";
	tok.begin(text, "t");
	EXPECT_EQ("a", tok.peek_token(0));
	EXPECT_THROW(tok.peek_token(1), invalid_shader_source);
	EXPECT_EQ("a", tok.parse_token());
	EXPECT_EQ("b", tok.parse_token());
	EXPECT_EQ("", tok.parse_token());
}

/* Peeks of varying depth between takes wrap the look-ahead around and make it
grow while it holds tokens; a directive in between reads with a look-ahead of
its own.  Long names do not fit in a string's own buffer, so they move too. */
TEST(TokenizerTest, LookAheadKeepsOrder)
{
	std::vector<std::string> names;
	std::string text;
	for(int i = 0; i<24; ++i)
	{
		names.push_back((i%3 ? "n" : "a_name_longer_than_any_short_buffer_") + std::to_string(i));
		text += names.back()+(i==10 ? "\n#x p q r s t u\n" : " ");
	}

	Tokenizer tok;
	std::string directive;
	tok.signal_preprocess.connect([&]{
		EXPECT_EQ("u", tok.peek_token(6));
		EXPECT_EQ("x", tok.peek_token(0));
		for(std::string t = tok.parse_token(); !t.empty(); t = tok.parse_token())
			directive += t;
	});
	tok.begin(text, "t");
	for(std::size_t i = 0; i<=names.size(); ++i)
	{
		for(std::size_t depth: { (i*5)%7, (i*3)%4 })
		{
			std::size_t k = i+depth;
			EXPECT_EQ(k<names.size() ? names[k] : "", tok.peek_token(depth)) << i << "+" << depth;
		}
		const std::string expected = (i<names.size() ? names[i] : "");
		EXPECT_EQ(expected, tok.parse_token()) << i;
		EXPECT_EQ(expected, tok.get_last_token()) << i;
	}
	EXPECT_EQ("xpqrstu", directive);
}
