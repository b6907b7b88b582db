/*
 * Checks what Regex makes of a pattern: its program as listed by dump(), its group numbers, its
 * syntax errors and the limits of its encoding. instructions() reduces a listing to the
 * instruction texts, and mask_text() builds the expected text for a character set. failure() takes
 * the message of a bad_regex apart into reason, excerpt and caret column, so the error tests can
 * compare each alone. The helpers depend on the exact layout of listing and message, which two
 * tests therefore also compare in full.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/regex.h"

using Qor::Regex;
using Strings = std::vector<std::string>;

namespace {

// The instruction texts of a listing, without offsets and bytes.
Strings instructions(const std::string& pattern)
{
	Strings out;
	const std::string listing = Regex(pattern).dump();
	std::size_t start = 0;
	while(start<listing.size())
	{
		std::size_t nl = listing.find('\n', start);
		std::string line = listing.substr(start, nl-start);
		start = nl+1;
		// This line holds the text of the previous instruction, so it replaces the tail of mask
		// bytes that was stored for it.
		if(line.compare(0, 15, std::string(15, ' '))==0)
			out.back() = line.substr(15);
		else
			out.push_back(line.substr(15));
	}
	return out;
}

// Counts by asking until group() throws. Group 0 is included, and a failed match counts 0.
unsigned group_count(const Qor::RegMatch& m)
{
	unsigned n = 0;
	while(true)
	{
		try { m.group(n); } catch(const std::out_of_range&) { return n; }
		++n;
	}
}

std::string mask_text(std::initializer_list<unsigned> bytes)
{
	unsigned char mask[32] = { };
	// Byte b sits in bit b%8 of mask byte b/8: 'a' is 97, which is bit 1 of byte 12.
	for(unsigned b: bytes)
		mask[b/8] |= 1<<(b%8);
	std::string text = "MATCH_MASK";
	const char* hex = "0123456789ABCDEF";
	for(unsigned char m: mask)
	{
		text += ' ';
		text += hex[m>>4];
		text += hex[m&15];
	}
	return text;
}

struct Failure
{
	std::string reason;
	std::string excerpt;
	std::size_t column;
};

// Compiles the pattern and splits the error text at its first two newlines, so the excerpt itself
// must not contain one. A pattern that compiles gives "no error", which then fails the caller's
// comparison.
Failure failure(const std::string& pattern)
{
	try
	{
		Regex re(pattern);
	}
	catch(const Qor::bad_regex& e)
	{
		const std::string what = e.what();
		const std::size_t first = what.find('\n');
		const std::size_t second = what.find('\n', first+1);
		const std::string marker = what.substr(second+1);
		// The last line has to be spaces and a caret and nothing else; only then is its length
		// less one the column.
		EXPECT_EQ(std::string(marker.size()-1, ' ')+"^", marker);
		return { what.substr(0, first), what.substr(first+1, second-first-1), marker.size()-1 };
	}
	return { "no error", "", 0 };
}

} // namespace

TEST(Regex, ListingOfWorkedExamples)
{
	EXPECT_EQ(
		"  0: 03 00 00  GROUP_BEGIN 0\n"
		"  3: 06        MATCH_BEGIN\n"
		"  4: 03 01 00  GROUP_BEGIN 1\n"
		"  7: 09 30 39  MATCH_RANGE 48-57\n"
		" 10: 02 FA FF  ND_JUMP -6 (7)\n"
		" 13: 04 01 00  GROUP_END 1\n"
		" 16: 08 78     MATCH_CHAR 'x'\n"
		" 18: 03 02 00  GROUP_BEGIN 2\n"
		" 21: 09 30 39  MATCH_RANGE 48-57\n"
		" 24: 02 FA FF  ND_JUMP -6 (21)\n"
		" 27: 04 02 00  GROUP_END 2\n"
		" 30: 07        MATCH_END\n"
		" 31: 04 00 00  GROUP_END 0\n",
		Regex("^([0-9]+)x([0-9]+)$").dump());

	// The loop is a split over the body at 3 and a split back at 24. Offsets count from the next
	// instruction: 6+21 is 27, and 27-21 is 6. Inside, the split at 9 chooses the branch, and the
	// jump at 14 keeps the first branch from running into the second.
	EXPECT_EQ(
		"  0: 03 00 00  GROUP_BEGIN 0\n"
		"  3: 02 15 00  ND_JUMP +21 (27)\n"
		"  6: 03 01 00  GROUP_BEGIN 1\n"
		"  9: 02 05 00  ND_JUMP +5 (17)\n"
		" 12: 08 61     MATCH_CHAR 'a'\n"
		" 14: 01 04 00  JUMP +4 (21)\n"
		" 17: 08 62     MATCH_CHAR 'b'\n"
		" 19: 08 63     MATCH_CHAR 'c'\n"
		" 21: 04 01 00  GROUP_END 1\n"
		" 24: 02 EB FF  ND_JUMP -21 (6)\n"
		" 27: 04 00 00  GROUP_END 0\n",
		Regex("(a|bc)*").dump());

	// A mask's bytes do not fit the column: its text starts a line of its own in column 15.
	std::string mask_line = "  3:";
	// The opcode and 32 mask bytes make 33. Position 13 is mask byte 12, where 'a' and 'b' set
	// bits 1 and 2, together 06; the next instruction follows at 3+33, which is 36.
	for(int i=0; i<33; ++i)
		mask_line += (i==0 ? " 0A" : i==13 ? " 06" : " 00");
	EXPECT_EQ("  0: 03 00 00  GROUP_BEGIN 0\n"+mask_line+"  \n"+std::string(15, ' ')+mask_text({ 'a', 'b' })+"\n"
		" 36: 04 00 00  GROUP_END 0\n", Regex("[ab]").dump());
}

TEST(Regex, Compilation)
{
	const std::string gb0 = "GROUP_BEGIN 0";
	const std::string ge0 = "GROUP_END 0";
	struct Row { std::string pattern; Strings code; };
	// Counted copies are written out. In "a{1,3}" the required a is at 3, and both optional ones
	// have a split to the common end: 8+7 and 13+2 are 15. An upper bound of 65535 compiles like
	// no bound at all. A backslash is an ordinary member inside brackets, so "[\\]]" is a set with
	// only the backslash, followed by a plain ']'.
	const Row rows[] = {
		{ "", { gb0, ge0 } },
		{ "a{}", { gb0, ge0 } },
		{ "a{0}", { gb0, ge0 } },
		{ "a{0,0}b", { gb0, "MATCH_CHAR 'b'", ge0 } },
		{ "a{,}", { gb0, "ND_JUMP +5 (11)", "MATCH_CHAR 'a'", "ND_JUMP -5 (6)", ge0 } },
		{ "a*", { gb0, "ND_JUMP +5 (11)", "MATCH_CHAR 'a'", "ND_JUMP -5 (6)", ge0 } },
		{ "a{2,}", { gb0, "MATCH_CHAR 'a'", "MATCH_CHAR 'a'", "ND_JUMP -5 (5)", ge0 } },
		{ "a+", { gb0, "MATCH_CHAR 'a'", "ND_JUMP -5 (3)", ge0 } },
		{ "a{1,3}", { gb0, "MATCH_CHAR 'a'", "ND_JUMP +7 (15)", "MATCH_CHAR 'a'", "ND_JUMP +2 (15)", "MATCH_CHAR 'a'", ge0 } },
		{ "a{,2}", { gb0, "ND_JUMP +7 (13)", "MATCH_CHAR 'a'", "ND_JUMP +2 (13)", "MATCH_CHAR 'a'", ge0 } },
		{ "a{2,65535}", { gb0, "MATCH_CHAR 'a'", "MATCH_CHAR 'a'", "ND_JUMP -5 (5)", ge0 } },
		{ "a?", { gb0, "ND_JUMP +2 (8)", "MATCH_CHAR 'a'", ge0 } },
		{ "^*", { gb0, "ND_JUMP +4 (10)", "MATCH_BEGIN", "ND_JUMP -4 (6)", ge0 } },
		{ ".$", { gb0, "MATCH_ANY", "MATCH_END", ge0 } },
		{ "\\n\\*]-", { gb0, "MATCH_CHAR 'n'", "MATCH_CHAR '*'", "MATCH_CHAR ']'", "MATCH_CHAR '-'", ge0 } },
		{ "\t\xe9", { gb0, "MATCH_CHAR 9", "MATCH_CHAR 233", ge0 } },
		{ "[]]", { gb0, "MATCH_CHAR ']'", ge0 } },
		{ "[^]]", { gb0, "NEGATE", "MATCH_CHAR ']'", ge0 } },
		{ "[\\]]", { gb0, "MATCH_CHAR '\\'", "MATCH_CHAR ']'", ge0 } },
		{ "[(]", { gb0, "MATCH_CHAR '('", ge0 } },
		{ "[a-z]", { gb0, "MATCH_RANGE 97-122", ge0 } },
		{ "[^a-z]", { gb0, "NEGATE", "MATCH_RANGE 97-122", ge0 } },
		{ "[z-a]", { gb0, "MATCH_RANGE 122-97", ge0 } },
		{ "[a-c-e]", { gb0, "MATCH_RANGE 97-101", ge0 } },
		{ "[\x01-\xff]", { gb0, "MATCH_RANGE 1-255", ge0 } },
		{ "[-a]", { gb0, mask_text({ '-', 'a' }), ge0 } },
		{ "[a-]", { gb0, mask_text({ '-', 'a' }), ge0 } },
		{ "[xz-a]", { gb0, mask_text({ 'x', 'z' }), ge0 } },
		{ "[a-c_]", { gb0, mask_text({ 'a', 'b', 'c', '_' }), ge0 } },
		{ "[^\xfe-\xff\\]", { gb0, "NEGATE", mask_text({ 254, 255, '\\' }), ge0 } },
		{ "((a)|b)", { gb0, "GROUP_BEGIN 1", "ND_JUMP +11 (20)", "GROUP_BEGIN 2", "MATCH_CHAR 'a'",
			"GROUP_END 2", "JUMP +2 (22)", "MATCH_CHAR 'b'", "GROUP_END 1", ge0 } },
		{ "a||", { gb0, "ND_JUMP +8 (14)", "ND_JUMP +8 (17)", "MATCH_CHAR 'a'", "JUMP +3 (17)", "JUMP +0 (17)", ge0 } },
		{ "(a){2}", { gb0, "GROUP_BEGIN 1", "MATCH_CHAR 'a'", "GROUP_END 1", "GROUP_BEGIN 1", "MATCH_CHAR 'a'", "GROUP_END 1", ge0 } },
	};
	for(const Row& row: rows)
		EXPECT_EQ(row.code, instructions(row.pattern)) << "pattern \"" << row.pattern << "\"";

	// Code grows with the count: x{1000} is 2000 bytes of MATCH_CHAR.
	const Strings big = instructions("x{1000}");
	// 1000 characters and the two instructions of group 0. Only the number is compared: offsets of
	// four digits push the text one column to the right, past where instructions() cuts.
	EXPECT_EQ(1002u, big.size());
	EXPECT_NE(std::string::npos, Regex("x{1000}").dump().find("2003: 04 00 00  GROUP_END 0"));
}

TEST(Regex, GroupCount)
{
	struct Row { const char* pattern; const char* subject; unsigned groups; };
	// Each subject must match, because a failed match reports no groups. A group repeated zero
	// times keeps its number, while escaped and bracketed parentheses open none.
	const Row rows[] = {
		{ "", "x", 1 },
		{ "(a){0}", "x", 2 },
		{ "\\(a", "(a", 1 },
		{ "[(]a", "(a", 1 },
		{ "((a)|b)(c)", "ac", 4 },
		{ "(((())))", "x", 5 },
	};
	for(const Row& row: rows)
		EXPECT_EQ(row.groups, group_count(Regex(row.pattern).match(row.subject))) << row.pattern;
}

TEST(Regex, SyntaxErrors)
{
	struct Row { std::string pattern; const char* reason; std::size_t offset; };
	// The offset points at the character to blame: the opening one for unmatched brackets, the '{'
	// for a bad bound. An unmatched '(' is reported ahead of other errors, as in "*(a", where the
	// '*' at 0 is wrong too.
	const Row rows[] = {
		{ "*a", "invalid atom", 0 },
		{ "a**", "invalid atom", 2 },
		{ "a*?", "invalid atom", 2 },
		{ "a{2}{3}", "invalid atom", 4 },
		{ "a}", "invalid atom", 1 },
		{ "a|+", "invalid atom", 2 },
		{ "(?a)", "invalid atom", 1 },
		{ "a{2", "invalid bound", 1 },
		{ "a{x}", "invalid bound", 1 },
		{ "a{3,2}", "invalid bound", 1 },
		{ "a{1,2,3}", "invalid bound", 1 },
		{ "a{ 1}", "invalid bound", 1 },
		{ "a{-1}", "invalid bound", 1 },
		{ "ab{", "invalid bound", 2 },
		{ "a)", "unmatched ')'", 1 },
		{ "(a))b", "unmatched ')'", 3 },
		{ "a|b)", "unmatched ')'", 3 },
		{ "(a(b", "unmatched '('", 2 },
		{ "(a|b", "unmatched '('", 0 },
		{ "*(a", "unmatched '('", 1 },
		{ "(a[)", "unmatched '('", 0 },
		{ "(a\\", "unmatched '('", 0 },
		{ "[", "unmatched '['", 0 },
		{ "[^", "unmatched '['", 0 },
		{ "a[", "unmatched '['", 1 },
		{ "x[^", "unmatched '['", 1 },
		{ "[]", "unmatched '['", 0 },
		{ "[^]", "unmatched '['", 0 },
		{ "[a", "unmatched '['", 0 },
		{ "\\", "stray backslash", 0 },
		{ "ab\\", "stray backslash", 2 },
		{ "a{65536}", "bound too large", 1 },
		{ "a{1,99999999999999999999}", "bound too large", 1 },
	};
	for(const Row& row: rows)
	{
		const Failure f = failure(row.pattern);
		EXPECT_EQ(row.reason, f.reason) << row.pattern;
		// The excerpt is the whole pattern because each one here is shorter than the 60 bytes of
		// the window.
		EXPECT_EQ(row.pattern, f.excerpt) << row.pattern;
		EXPECT_EQ(row.offset, f.column) << row.pattern;
	}

	try
	{
		Regex re("a{3,2}");
		FAIL();
	}
	catch(const Qor::bad_regex& e)
	{
		EXPECT_STREQ("invalid bound\na{3,2}\n ^", e.what());
		EXPECT_NE(nullptr, dynamic_cast<const std::logic_error*>(&e));
	}
}

TEST(Regex, ErrorExcerptWindow)
{
	std::string pattern;
	for(int i=0; i<200; ++i)
		pattern += static_cast<char>('a'+i%26);
	struct Row { std::size_t offset; std::size_t from; std::size_t column; };
	// The excerpt is up to 60 bytes and starts 40 before the error, or at 0 if there are fewer:
	// offset 100 gives 60 to 119 with the caret in column 40, and offset 5 keeps column 5.
	const Row rows[] = {
		{ 100, 60, 40 },
		{ 41, 1, 40 },
		{ 40, 0, 40 },
		{ 5, 0, 5 },
		{ 180, 140, 40 },
	};
	for(const Row& row: rows)
	{
		std::string p = pattern;
		// Among letters a lone '}' is the only error, so its place alone decides the window.
		p[row.offset] = '}';
		const Failure f = failure(p);
		EXPECT_EQ("invalid atom", f.reason);
		EXPECT_EQ(p.substr(row.from, 60), f.excerpt) << row.offset;
		EXPECT_EQ(row.column, f.column) << row.offset;
	}
}

// What the 16-bit operands cannot hold is refused instead of wrapping.
TEST(Regex, EncodingLimits)
{
	std::string groups;
	for(int i=0; i<65535; ++i)
		groups += "()";
	// With group 0 these use the numbers 0 to 65535, all that a 16-bit operand can hold.
	EXPECT_EQ(65536u, group_count(Regex(groups).match("x")));
	Failure f = failure(groups+"()");
	EXPECT_EQ("too many groups", f.reason);
	// The refused group lies at offset 131070, so the window has moved and the caret stands in
	// column 40.
	EXPECT_EQ(40u, f.column);

	// (a{16379}) is 32764 bytes: its loop jumps back 32767, the farthest an offset reaches.
	Regex fits("(a{16379})*");
	EXPECT_NE(std::string::npos, fits.dump().find("ND_JUMP -32767 (6)"));
	// The loop takes whole passes of 16379, so the odd last a stays outside the match.
	EXPECT_EQ(2*16379u, fits.match(std::string(2*16379+1, 'a')).group(0).length);
	// Copies without optional ones need no jump, however long.
	EXPECT_NO_THROW(Regex("(a{8000}){5}"));
	// One more a gives a body of 32766 bytes. With the 3 bytes of the jump the way back is 32769,
	// one more than a signed 16-bit offset can go.
	EXPECT_EQ(std::string("pattern too large"), failure("(a{16380})*").reason);
	EXPECT_EQ(std::string("pattern too large"), failure("(a{16380})+").reason);
	// The same copies as above, but now optional: the first split would have to skip all five,
	// about 80000 bytes.
	EXPECT_EQ(std::string("pattern too large"), failure("(a{8000}){0,5}").reason);
	EXPECT_EQ(std::string("pattern too large"), failure("(a{16400}|b)").reason);
	EXPECT_EQ(std::string("pattern too large"), failure("a{16400}|b").reason);
	// No jump is involved here. The nested counts ask for over four billion copies, which must be
	// refused and not built.
	EXPECT_EQ(std::string("pattern too large"), failure("((a{65535}){65535})").reason);
	EXPECT_EQ(std::string("groups nested too deeply"), failure(std::string(2000, '(')+std::string(2000, ')')).reason);
}
