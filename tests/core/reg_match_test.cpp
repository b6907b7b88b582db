/*
 * Checks the regex matcher with hand-computed spans, loops that consume nothing, long subjects and
 * random patterns. spans() flattens a RegMatch into strings, the form in which expected and actual
 * results are compared. PatternMaker and random_subject() draw from one seeded generator, so
 * adding or reordering a draw changes every later pattern and subject. The random tests have two
 * references: the C library's regexec for whole matches, and reference_match() for captures. The
 * latter runs the program that program_of() reads out of Regex::dump(), so it checks the matching
 * and not the compilation.
 */
#include <gtest/gtest.h>
#include <random>
#include <regex.h>
#include <string>
#include <vector>
#include "core/exceptions.h"
#include "core/regex.h"

using Qor::Regex;
using Qor::RegMatch;
using Strings = std::vector<std::string>;

namespace {

// Groups as "begin,end", "-" for a group that took no part; no entries for no match.
Strings spans(const RegMatch& m, const std::string& subject)
{
	Strings out;
	if(!m)
		return out;
	// The number of groups is found by asking until group() throws, which is the only way out of
	// this loop.
	for(unsigned i=0; ; ++i)
	{
		const RegMatch::Group* g;
		try { g = &m.group(i); } catch(const std::out_of_range&) { break; }
		if(g->matched)
		{
			out.push_back(std::to_string(g->begin)+","+std::to_string(g->end));
			EXPECT_EQ(g->end-g->begin, g->length);
			EXPECT_EQ(subject.substr(g->begin, g->length), g->str);
		}
		else
		{
			out.push_back("-");
			EXPECT_EQ(0u, g->end);
			EXPECT_EQ(0u, g->length);
			EXPECT_EQ("", g->str);
		}
	}
	return out;
}

} // namespace

TEST(RegMatch, Matching)
{
	// Empty groups stand for an expected failure to match; a match has at least the entry for
	// group 0.
	struct Row { std::string pattern; std::string subject; Strings groups; };
	// Length is decided for the whole match before any group: "(a|ab)(c|bcd)" on "abcd" could take
	// "ab" and "c" for 0,3, but "a" and "bcd" reach 0,4 and win, giving 0,1 and 1,4. A group in a
	// loop keeps its first pass, so "(a)+" on "aaa" reports 0,1 and not 2,3.
	const Row rows[] = {
		// An empty subject never matches, and the end of the subject is never a start.
		{ "", "", {} },
		{ "x*", "", {} },
		{ "^$", "", {} },
		{ "$", "abc", {} },
		{ "x?$", "ab", {} },
		{ "", "abc", { "0,0" } },
		{ "x*", "abc", { "0,0" } },
		{ "c$", "abc", { "2,3" } },
		{ "^b", "abc", {} },
		{ "b", "abc", { "1,2" } },
		{ "xy", "axyxy", { "1,3" } },
		{ "b*$", "ab", { "1,2" } },
		{ "a^", "ba", {} },
		{ "^([0-9]+)x([0-9]+)$", "640x480", { "0,7", "0,3", "4,7" } },
		{ "^([0-9]+)x([0-9]+)$", "640x480x", {} },
		{ "^([0-9]+)x([0-9]+)$", "x640x480", {} },
		// Leftmost, then longest, then group by group.
		{ "a|ab", "ab", { "0,2" } },
		{ "(a|ab)(c|bcd)", "abcd", { "0,4", "0,1", "1,4" } },
		{ "(.*)x(.*)", "axbxc", { "0,5", "0,3", "4,5" } },
		{ "(a*)b", "aaab", { "0,4", "0,3" } },
		{ "(a*)(a*)", "aa", { "0,2", "0,2", "2,2" } },
		{ "(a|b)*c", "abc", { "0,3", "0,1" } },
		{ "(a)+", "aaa", { "0,3", "0,1" } },
		{ "(a)|b", "b", { "0,1", "-" } },
		{ "b((b)*bc)?", "bb", { "0,1", "-", "-" } },
		{ "(a){0}b", "ab", { "1,2", "-" } },
		{ "(x)?y", "y", { "0,1", "-" } },
		{ "a{2,3}", "aaaa", { "0,3" } },
		{ "a{2}", "abaa", { "2,4" } },
		{ "([a-c]+)([a-c]*)", "zabc", { "1,4", "1,4", "4,4" } },
		// Bytes above 127 are plain bytes.
		{ "[\xe9]", "x\xe9", { "1,2" } },
		{ "[\xe0-\xf0]", "a\xe9", { "1,2" } },
		{ "[a\xe9]", "\xe9", { "0,1" } },
		{ ".", "\xe9", { "0,1" } },
		{ "[^a]", "a\xe9", { "1,2" } },
		{ "[^\xe9]", "\xe9", {} },
		{ "\\.qdc$", "textures.qdc", { "8,12" } },
		{ "\\.qdc$", "textures.qdc.bak", {} },
		{ "[z-a]", "az", {} },
	};
	for(const Row& row: rows)
	{
		// The Regex is a temporary that is gone after this statement, so the match has to stand
		// without it.
		const RegMatch m = Regex(row.pattern).match(row.subject);
		EXPECT_EQ(row.groups, spans(m, row.subject)) << "\"" << row.pattern << "\" on \"" << row.subject << "\"";
		EXPECT_EQ(!row.groups.empty(), static_cast<bool>(m));
	}

	const RegMatch m = Regex("^([0-9]+)x([0-9]+)$").match("640x480");
	EXPECT_EQ("640x480", m.group(0).str);
	EXPECT_EQ("640", m.group(1).str);
	EXPECT_EQ("480", m.group(2).str);
}

TEST(RegMatch, GroupOutOfRange)
{
	auto error_text = [](const RegMatch& m, unsigned i) {
		try { m.group(i); } catch(const std::out_of_range& e) { return std::string(e.what()); }
		return std::string("no error");
	};
	// Two groups and the whole match make 0 to 2 valid, so 3 is the first index refused. Without a
	// match not even group 0 exists.
	EXPECT_EQ("RegMatch::group", error_text(Regex("(a)(b)").match("ab"), 3));
	EXPECT_EQ("RegMatch::group", error_text(Regex("a").match("b"), 0));
	EXPECT_EQ("RegMatch::group", error_text(RegMatch(), 0));
}

// Loops whose body can match nothing come back to the same place without consuming; they must end.
TEST(RegMatch, EmptyLoopsEnd)
{
	struct Row { const char* pattern; const char* subject; const char* whole; };
	const Row rows[] = {
		{ "(a*)*", "b", "0,0" },
		{ "(a*)*", "aaa", "0,3" },
		{ "(a*)+b", "aab", "0,3" },
		{ "(|a)+", "aa", "0,2" },
		{ "(a|)*b", "aab", "0,3" },
		{ "(a?)+", "aa", "0,2" },
		{ "()*", "x", "0,0" },
		{ "(()|a)*x", "aax", "0,3" },
		{ "^*a", "ba", "1,2" },
		{ "($)*b", "ab", "1,2" },
		{ "((a*)*b*)*c", "abababc", "0,7" },
	};
	for(const Row& row: rows)
	{
		const Strings groups = spans(Regex(row.pattern).match(row.subject), row.subject);
		// Stops the test here on a failed match, since groups[0] below needs an entry.
		ASSERT_FALSE(groups.empty()) << row.pattern;
		EXPECT_EQ(row.whole, groups[0]) << row.pattern << " on " << row.subject;
	}
}

// Paths that meet at the same place with the same captures are one: "(a|a)*" must not double per byte.
TEST(RegMatch, EqualPathsMerge)
{
	const std::string subject = std::string(200000, 'a')+"b";
	EXPECT_EQ((Strings{ "0,200000", "0,1" }), spans(Regex("(a|a)*").match(subject), subject));
	EXPECT_EQ((Strings{ "0,200001", "0,1" }), spans(Regex("(a|a|a)*b").match(subject), subject));
	EXPECT_EQ((Strings{ "0,200000" }), spans(Regex("a*a*a*a*a*").match(subject), subject));
	// The empty subject passed to spans() is never read, because no match is expected and spans()
	// returns first.
	EXPECT_EQ((Strings{}), spans(Regex("(a|aa)*c").match(std::string(20000, 'a')), ""));
	// A search that fails late from every start must not cost the square of the length.
	EXPECT_EQ((Strings{}), spans(Regex("a+c").match(subject), subject));
	// Every start but the last fails on its second byte; the match begins at 199999 with the final
	// a.
	EXPECT_EQ((Strings{ "199999,200001", "199999,200000" }), spans(Regex("(a)b").match(subject), subject));
}

namespace {

/// Random patterns over a, b, ., [ab], [^a], groups, |, *, +, ? and {m,n}, without loops over
/// something that can match nothing and without empty alternatives.
class PatternMaker
{
private:
	std::mt19937& rng;
	bool anchors;

	// Gives 0 to n-1; n must not be 0.
	unsigned pick(unsigned n) { return rng()%n; }

public:
	PatternMaker(std::mt19937& r, bool with_anchors): rng(r), anchors(with_anchors) { }

	// Joins one to three branches with '|', a single one in three cases out of four. One branch
	// that can match nothing is enough to make the whole expression nullable.
	std::string expression(int depth, bool& nullable)
	{
		std::string out;
		nullable = false;
		const unsigned branches = 1+(pick(4)==0 ? 1+pick(2) : 0);
		for(unsigned i=0; i<branches; ++i)
		{
			bool n;
			if(i>0)
				out += '|';
			out += branch(depth, n);
			nullable = nullable || n;
		}
		return out;
	}

	// Strings one to three pieces together, so a branch is never empty text. It can match nothing
	// only if each of its pieces can, hence the start value true.
	std::string branch(int depth, bool& nullable)
	{
		std::string out;
		nullable = true;
		for(unsigned i=1+pick(3); i>0; --i)
		{
			bool n;
			out += piece(depth, n);
			nullable = nullable && n;
		}
		return out;
	}

	// Makes one atom with an optional quantifier. depth falls by one with each group and at 0 no
	// more groups are made, which ends the recursion through expression(). nullable tells the
	// caller whether the finished piece can match nothing, so that an enclosing group is not put
	// in a loop when it can.
	std::string piece(int depth, bool& nullable)
	{
		static const char* const atoms[] = { "a", "b", ".", "[ab]", "[^a]" };
		std::string out;
		bool atom_nullable = false;
		if(depth>0 && pick(4)==0)
			out = "("+expression(depth-1, atom_nullable)+")";
		else if(anchors && pick(8)==0)
		{
			out = (pick(2) ? "^" : "$");
			atom_nullable = true;
		}
		else
			out = atoms[pick(5)];

		nullable = atom_nullable;
		switch(pick(8))
		{
		case 0:
			// A nullable atom stays without a quantifier here, as * or + would build a loop whose
			// body can match nothing.
			if(!atom_nullable)
			{
				out += '*';
				nullable = true;
			}
			break;
		case 1:
			if(!atom_nullable)
				out += '+';
			break;
		case 2:
			// Allowed on a nullable atom too: '?' makes one optional copy and no loop.
			out += '?';
			nullable = true;
			break;
		case 3:
		{
			// m is 0 to 2 and n is m to m+2, so the bound is always valid and at most 4. With an
			// upper limit this small the copies are written out and no loop arises, even over a
			// nullable atom.
			const unsigned m = pick(3);
			const unsigned n = m+pick(3);
			out += "{"+std::to_string(m)+","+std::to_string(n)+"}";
			nullable = nullable || m==0;
			break;
		}
		default:
			break;
		}
		return out;
	}
};

// Makes one to eight letters, never none: this matcher refuses an empty subject where regexec may
// match it. The patterns never name c, so only '.' and "[^a]" can take it.
std::string random_subject(std::mt19937& rng)
{
	std::string s;
	for(unsigned n = 1+rng()%8; n>0; --n)
		s += "abc"[rng()%3];
	return s;
}

} // namespace

// Both engines take the leftmost-longest match, so whole-match spans must agree with the C library's.
TEST(RegMatch, AgreesWithPosixRegexec)
{
	std::mt19937 rng(20261214);
	// Anchors stay off because the engines differ there: "$" on "abc" matches at 3,3 for regexec,
	// while here the end of the subject is never a start.
	PatternMaker maker(rng, false);
	int compared = 0;
	int failures = 0;
	for(int i=0; i<50000 && failures<10; ++i)
	{
		bool nullable;
		const std::string pattern = maker.expression(3, nullable);
		regex_t posix;
		if(regcomp(&posix, pattern.c_str(), REG_EXTENDED)!=0)
		{
			ADD_FAILURE() << "regcomp refused " << pattern;
			++failures;
			// A regex_t that regcomp refused must not reach regexec or regfree, so the pattern is
			// left at once.
			continue;
		}
		const Regex re(pattern);
		for(int k=0; k<3; ++k)
		{
			const std::string subject = random_subject(rng);
			regmatch_t whole;
			std::string expected = "none";
			// Only the whole match is requested. Captures follow other rules: POSIX reports the
			// last pass of a repeated group, this matcher the first.
			if(regexec(&posix, subject.c_str(), 1, &whole, 0)==0)
				expected = std::to_string(whole.rm_so)+","+std::to_string(whole.rm_eo);
			const Strings got = spans(re.match(subject), subject);
			const std::string actual = got.empty() ? "none" : got[0];
			if(actual!=expected)
			{
				ADD_FAILURE() << "\"" << pattern << "\" on \"" << subject << "\": " << actual << ", regexec " << expected;
				++failures;
			}
			++compared;
		}
		regfree(&posix);
	}
	EXPECT_EQ(0, failures);
	// 50000 patterns with three subjects each; a pattern that was skipped shows up here as well.
	EXPECT_EQ(150000, compared);
}

namespace {

/// The program's bytes, read back from its listing.
std::string program_of(const Regex& re)
{
	std::string code;
	const std::string listing = re.dump();
	std::size_t start = 0;
	while(start<listing.size())
	{
		const std::size_t nl = listing.find('\n', start);
		const std::string line = listing.substr(start, nl-start);
		// Relies on a newline after each listing line: find() would otherwise give npos, and
		// npos+1 wraps to 0 and starts over.
		start = nl+1;
		const std::size_t colon = line.find(':');
		// Lines that begin with 15 spaces carry only the text of a mask instruction, whose bytes
		// were on the line before.
		if(line.compare(0, 15, std::string(15, ' '))==0 || colon==std::string::npos)
			continue;
		// Takes groups of a space and two hex digits. The two spaces before the instruction text
		// end the run, since the second one is not a digit.
		for(std::size_t i=colon+1; i+2<line.size() && line[i]==' ' && isxdigit(line[i+1]) && isxdigit(line[i+2]); i+=3)
			code += static_cast<char>(std::stoi(line.substr(i+1, 2), nullptr, 16));
	}
	return code;
}

struct Capture
{
	bool matched = false;
	std::size_t begin = 0;
	std::size_t end = 0;
};
using Record = std::vector<Capture>;

// Orders two records of equal size, group by group: taking part beats not taking part, then the
// earlier begin wins, then the later end. Group 0 comes first, so the longer whole match wins
// before any inner group counts. Equal records give false, and the one found first stays.
bool better(const Record& a, const Record& b)
{
	for(std::size_t g=0; g<a.size(); ++g)
	{
		if(a[g].matched!=b[g].matched)
			return a[g].matched;
		if(!a[g].matched)
			continue;
		if(a[g].begin!=b[g].begin)
			return a[g].begin<b[g].begin;
		if(a[g].end!=b[g].end)
			return a[g].end>b[g].end;
	}
	return false;
}

/// The matcher in its plainest form: one start offset at a time, every path a thread of its own.
/// Returns false when the threads grow beyond a limit.
bool reference_match(const std::string& code, unsigned n_groups, const std::string& subject, Strings& result)
{
	result.clear();
	const std::size_t n = subject.size();
	// Operands are stored low byte first. Jumps read them as signed: FA FF is 0xFFFA, which is -6.
	auto u16 = [&](std::size_t pc) { return static_cast<unsigned char>(code[pc])|static_cast<unsigned char>(code[pc+1])<<8; };
	// Starts run from left to right and stop before n, so the first start with a match is the
	// leftmost and an empty subject has none.
	for(std::size_t s=0; s<n; ++s)
	{
		std::vector<std::pair<std::size_t, Record>> threads{ { 0, Record(n_groups) } };
		bool found = false;
		Record best;
		// p also takes the value n, so that jumps, group ends and the end anchor still run after
		// the last byte. There c is 256, which equals no byte.
		for(std::size_t p=s; p<=n && !threads.empty(); ++p)
		{
			const unsigned c = (p<n ? static_cast<unsigned char>(subject[p]) : 256);
			std::vector<std::pair<std::size_t, Record>> alive;
			// Goes by index and copies the thread, because a split below appends to threads and
			// may move its storage.
			for(std::size_t t=0; t<threads.size(); ++t)
			{
				// Paths are not merged, so their number can explode; giving up here keeps time and
				// memory bounded.
				if(threads.size()>100000)
					return false;
				std::size_t pc = threads[t].first;
				Record rec = threads[t].second;
				bool invert = false;
				while(pc<code.size())
				{
					const unsigned char op = code[pc];
					// Instruction sizes with the opcode byte: 2 for a character, 33 for a mask, 3
					// for jumps, groups and ranges, 1 for the rest.
					const std::size_t next = pc+(op==8 ? 2 : op==10 ? 33 : (op>=5 && op!=9) ? 1 : 3);
					if(op==1 || op==2)
					{
						// Offsets count from the following instruction: -6 in a jump at 10 leads
						// to 13-6, which is 7.
						const std::size_t target = next+static_cast<std::int16_t>(u16(pc+1));
						// A split queues its target as a new thread for the same p and goes on
						// with the next instruction itself.
						if(op==2)
							threads.push_back({ target, rec });
						pc = (op==1 ? target : next);
						continue;
					}
					if(op==3 || op==4)
					{
						// Once a group has ended, later passes leave it alone. Until then a new
						// begin replaces the old one.
						Capture& g = rec[u16(pc+1)];
						if(!g.matched && op==3)
							g.begin = p;
						else if(!g.matched)
						{
							g.matched = true;
							g.end = p;
						}
						// The end of group 0 completes a match. Other threads go on, since a later
						// p may still give a longer one.
						if(op==4 && u16(pc+1)==0)
						{
							if(!found || better(rec, best))
								best = rec;
							found = true;
						}
						pc = next;
						continue;
					}
					if(op==5)
					{
						invert = true;
						pc = next;
						continue;
					}
					bool pass;
					switch(op)
					{
					case 6: pass = (p==0); break;
					case 7: pass = (p==n); break;
					case 8: pass = (c==static_cast<unsigned char>(code[pc+1])); break;
					case 9: pass = (c>=static_cast<unsigned char>(code[pc+1]) && c<=static_cast<unsigned char>(code[pc+2])); break;
					// The test for 256 comes first, as the index would otherwise run past the 32
					// mask bytes.
					case 10: pass = (c<256 && (static_cast<unsigned char>(code[pc+1+c/8])>>(c%8))&1); break;
					default: pass = true; break;
					}
					// Equal values mean failure: a failed test, or a passed one under negation.
					// The thread then ends.
					if(pass==invert)
						break;
					invert = false;
					if(op>=8)
					{
						// At the end of the subject a negated test passes with c at 256, but there
						// is no byte to consume, so the thread ends without a successor.
						if(p<n)
							alive.push_back({ next, rec });
						break;
					}
					pc = next;
				}
			}
			threads.swap(alive);
		}
		if(found)
		{
			for(const Capture& g: best)
				result.push_back(g.matched ? std::to_string(g.begin)+","+std::to_string(g.end) : "-");
			return true;
		}
	}
	// True with an empty result means no match, while false means that the attempt was given up.
	return true;
}

} // namespace

// Every capture against the matcher in its plainest form, on patterns with anchors and groups.
TEST(RegMatch, CapturesAgreeWithPlainMatcher)
{
	std::mt19937 rng(1412);
	PatternMaker maker(rng, true);
	int compared = 0;
	int failures = 0;
	for(int i=0; i<20000 && failures<10; ++i)
	{
		bool nullable;
		const std::string pattern = maker.expression(3, nullable);
		const Regex re(pattern);
		const std::string code = program_of(re);
		// The generated patterns have no escaped or bracketed parentheses, so each '(' opens a
		// group. The text is counted and not the program, because a group under {0,0} leaves no
		// code but keeps its number.
		unsigned n_groups = 1;
		for(char ch: pattern)
			n_groups += (ch=='(');
		for(int k=0; k<3; ++k)
		{
			const std::string subject = random_subject(rng);
			Strings expected;
			if(!reference_match(code, n_groups, subject, expected))
				continue;
			const Strings actual = spans(re.match(subject), subject);
			if(actual!=expected)
			{
				ADD_FAILURE() << "\"" << pattern << "\" on \"" << subject << "\": " << ::testing::PrintToString(actual)
					<< ", plainly " << ::testing::PrintToString(expected);
				++failures;
			}
			++compared;
		}
	}
	EXPECT_EQ(0, failures);
	// Of 60000 possible comparisons a few may be given up by the plain matcher; this keeps the
	// test from passing on hardly any.
	EXPECT_GT(compared, 50000);
}
