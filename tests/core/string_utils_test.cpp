/*
 * Checks the string helpers on small literal cases: comparison, trimming, joining, escaping,
 * shortening and splitting. Many rows pin down edge cases, such as empty input, cut-off escapes
 * and repeated separators.
 */
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/string_utils.h"

using Strings = std::vector<std::string>;

TEST(StringUtils, CompareAndCase)
{
	EXPECT_EQ(0, Qor::compare_ignore_case("ABC", "abc"));
	// The result is the difference of the first unequal characters in lower case, with 0 for an
	// ended string: 0 less 'c', which is 99, gives -99.
	EXPECT_EQ(-99, Qor::compare_ignore_case("ab", "abc"));
	EXPECT_EQ(99, Qor::compare_ignore_case("abc", "AB"));
	EXPECT_EQ(1, Qor::compare_ignore_case("abd", "ABC"));
	EXPECT_EQ("mixed 1", Qor::to_lower("MiXeD 1"));
	EXPECT_EQ("MIXED 1", Qor::to_upper("MiXeD 1"));
	// The empty string passes, as it has no character that fails.
	EXPECT_TRUE(Qor::is_all_digits(""));
	EXPECT_TRUE(Qor::is_all_digits("0129"));
	EXPECT_FALSE(Qor::is_all_digits("12a"));
	EXPECT_TRUE(Qor::is_all_alpha("abcZ"));
	EXPECT_FALSE(Qor::is_all_alpha("ab1"));
	EXPECT_TRUE(Qor::is_all_alnum("ab1"));
	EXPECT_FALSE(Qor::is_all_alnum("ab_1"));
}

TEST(StringUtils, TrimAndAppend)
{
	EXPECT_EQ("x y", Qor::trim(" \tx y\r\n"));
	EXPECT_EQ("", Qor::trim(" \t\r\n"));
	// The vertical tab is not among the characters trimmed.
	EXPECT_EQ("\vx", Qor::trim("\vx "));

	std::string dst;
	// append() changes dst itself, so each line builds on the one before. The separator goes in
	// only between two non-empty parts.
	EXPECT_EQ("a", Qor::append(dst, ", ", "a"));
	EXPECT_EQ("a", Qor::append(dst, ", ", ""));
	EXPECT_EQ("a, b", Qor::append(dst, ", ", "b"));
	EXPECT_EQ("a-b", Qor::join_pair("a", "-", "b"));
	EXPECT_EQ("b", Qor::join_pair("", "-", "b"));
}

TEST(StringUtils, Escapes)
{
	// The literal is split after \x7f because a hex escape would take the following a as another
	// digit.
	std::string raw = "\t\"\x01'\\\x7f" "a\xc8";
	// The flag decides about bytes above 127: 0xC8 becomes octal 310 or stays as it is. Octal
	// escapes have three digits, so a digit that follows cannot join them.
	EXPECT_EQ("\\t\\\"\\001\\'\\\\\\177a\\310", Qor::c_escape(raw, true));
	EXPECT_EQ("\\t\\\"\\001\\'\\\\\\177a\xc8", Qor::c_escape(raw, false));
	EXPECT_EQ("\\a\\b\\n\\v\\f\\r\\033", Qor::c_escape("\a\b\n\v\f\r\x1b", false));
	// Quoting input: quotes and backslashes stay, every byte outside printable ASCII is escaped.
	EXPECT_EQ("\\t\"\\001'\\\\177a\\310\\000", Qor::escape_unprintable(raw+'\0'));

	EXPECT_EQ(raw, Qor::c_unescape(Qor::c_escape(raw, true)));
	EXPECT_EQ("AA\n", Qor::c_unescape("\\101\\x41\\n"));
	EXPECT_EQ("\xff\xab", Qor::c_unescape("\\377\\xAb"));
	// Here and in the next line the text ends inside the escape, and the unfinished part is
	// dropped without an exception.
	EXPECT_EQ("abc", Qor::c_unescape("abc\\x4"));
	EXPECT_EQ("abc", Qor::c_unescape("abc\\12"));
	// A bad escape; the located form tells which escape it is and where its backslash stands.
	struct Bad { const char* text; const char* escape; std::size_t position; };
	// The position counts bytes of the escaped text: in "\\n\\18a" the first escape fills 0 and 1,
	// so the bad one starts at 2.
	const Bad bads[] = {
		{ "\\8", "\\8", 0 }, { "a\\qb", "\\q", 1 }, { "ab\\", "\\", 2 }, { "\\4", "\\4", 0 },
		{ "\\n\\18a", "\\18a", 2 }, { "\\xg1", "\\xg1", 0 }, { "ab\\0cd", "\\0cd", 2 },
	};
	for(const Bad& b: bads)
	{
		EXPECT_THROW(Qor::c_unescape(b.text), std::invalid_argument) << b.text;
		try
		{
			Qor::c_unescape_located(b.text);
			ADD_FAILURE() << b.text;
		}
		catch(const Qor::bad_escape& e)
		{
			EXPECT_EQ(b.escape, e.get_escape()) << b.text;
			EXPECT_EQ(b.position, e.get_position()) << b.text;
		}
	}
}

// A message quotes a word of the input by its start once the word is too long for a line.
TEST(StringUtils, LongWordsAreQuotedByTheirStart)
{
	const std::string start(64, 'w');
	EXPECT_EQ("", Qor::shorten_word(""));
	// 200 bytes is the longest word quoted whole; from 201 on, the first 64 and the full size are
	// given.
	EXPECT_EQ(std::string(200, 'w'), Qor::shorten_word(std::string(200, 'w')));
	EXPECT_EQ(start+"... (201 bytes)", Qor::shorten_word(std::string(201, 'w')));
	EXPECT_EQ(start+"... (100000 bytes)", Qor::shorten_word(std::string(100000, 'w')));
	// The cut comes before the escaping, so no escape is split.
	EXPECT_EQ("\""+start+"... (100000 bytes)\"", std::string(Qor::key_error(std::string(100000, 'w')).what()));
}

TEST(StringUtils, Split)
{
	EXPECT_EQ((Strings{ "a", "b", "c" }), Qor::split("a,b,,c", ','));
	EXPECT_EQ((Strings{ "a" }), Qor::split(",a,", ','));
	// The limit counts cuts and not pieces. Separators right after the cut are skipped, but the
	// remainder keeps its own, even at the end.
	EXPECT_EQ((Strings{ "a", "b,c," }), Qor::split("a,,b,c,", ',', 1));
	// split() takes each character of the string as a separator, while split_by_string() below
	// needs the whole string.
	EXPECT_EQ((Strings{ "a", "b", "c" }), Qor::split("a b\tc", " \t"));
	EXPECT_EQ((Strings{ "a", "b", "c" }), Qor::split_by_string("a::b::::c::", "::"));
	EXPECT_EQ((Strings{ "a", "b::c" }), Qor::split_by_string("::a::b::c", "::", 1));

	EXPECT_EQ((Strings{ "a", "b", "", "c" }), Qor::split_keep_empty("a,b,,c", ','));
	EXPECT_EQ((Strings{ "", "a", "" }), Qor::split_keep_empty(",a,", ','));
	// With no cuts allowed the text comes back as one piece.
	EXPECT_EQ((Strings{ "a,b,c" }), Qor::split_keep_empty("a,b,c", ',', 0));
	EXPECT_EQ((Strings{ "a", "b,c" }), Qor::split_keep_empty("a::b,c", "::", 1));

	EXPECT_TRUE(Qor::split("", ',').empty());
	EXPECT_TRUE(Qor::split_by_string("", "::").empty());
	// Empty text gives no piece at all, even where empty pieces are kept.
	EXPECT_TRUE(Qor::split_keep_empty("", ',').empty());

	// An empty separator would never advance.
	EXPECT_THROW(Qor::split_by_string("abc", ""), std::invalid_argument);
	EXPECT_THROW(Qor::split_keep_empty("abc", std::string()), std::invalid_argument);
}
