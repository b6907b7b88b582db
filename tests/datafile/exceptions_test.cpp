/*
 * Compares the what() text of the data file exceptions with fixed strings, then reads source and
 * line back from a nested data_error.
 */
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include "datafile/exceptions.h"

using namespace Qor::DataFile;

TEST(DataFileErrors, Messages)
{
	struct Case
	{
		// Holds a copy of the text, because the exceptions in the table are temporaries and the
		// pointer from what() dies with them.
		std::string what;
		const char* expected;
	};
	const Case cases[] =
	{
		{ data_error("scene", 12, syntax_error("x")).what(), "scene:12: Qor::DataFile::syntax_error (at 'x')" },
		{ data_error("mesh", 0, "bad data").what(), "mesh: bad data" },
		{ data_error("a", 3, std::out_of_range("vector")).what(), "a:3: std::out_of_range (vector)" },
		{ data_error("outer", 7, data_error("inner", 2, parse_error(""))).what(),
			"inner:2: Qor::DataFile::parse_error (at end of input)\nouter:7: Referenced here" },
		{ parse_error("12a").what(), "after '12a'" },
		{ syntax_error("").what(), "at end of input" },
		{ invalid_signature("kw", "").what(), "kw " },
		{ invalid_signature("kw", "if").what(), "kw if" },
		{ no_collection(typeid(std::string)).what(), "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >" },
		{ unknown_keyword("kw").what(), "kw" },
		{ bad_definition("__kwd").what(), "__kwd" },
		{ nesting_error("bad level").what(), "bad level" },
		// Input is quoted with its unprintable bytes escaped: a NUL would end the message.
		{ parse_error(std::string("\0", 1)).what(), "after '\\000'" },
		{ syntax_error("a\xff\n").what(), "at 'a\\377\\n'" },
		{ unknown_keyword(std::string("k\0\x80", 3)).what(), "k\\000\\200" },
		{ invalid_signature("\x7f", "i").what(), "\\177 i" },
	};
	for(const Case& c: cases)
		EXPECT_EQ(c.expected, c.what);

	data_error chained("outer", 7, data_error("inner", 2, "x"));
	EXPECT_EQ("outer", chained.get_source());
	EXPECT_EQ(7u, chained.get_line());
}
