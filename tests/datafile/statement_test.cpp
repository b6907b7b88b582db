/*
 * Tests Statement as a value: how its keyword, source, arguments and substatements are built,
 * copied, moved and assigned, and how tokens become typed arguments. Loops over lengths take the
 * strings and the argument list from their inline room to separate storage, where mistakes of
 * ownership would show.
 */
#include <cstdint>
#include <string>
#include <utility>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "datafile/statement.h"

using namespace Qor::DataFile;

TEST(Statement, Keywords)
{
	// Two leading underscores make a control statement, even with nothing after them; one is not
	// enough, and a trailing pair does not count.
	const std::pair<const char*, bool> cases[] =
	{
		{ "__src", true }, { "__", true }, { "_src", false }, { "x__", false }, { "_", false }, { "", false },
	};
	for(const auto& c: cases)
	{
		Statement st(c.first);
		EXPECT_TRUE(st.valid);
		EXPECT_EQ(c.second, st.control) << c.first;
	}
	// Only a statement built without a keyword is invalid; the empty keyword above still gives a
	// valid one.
	EXPECT_FALSE(Statement().valid);
}

TEST(Statement, KeywordsOfEveryLength)
{
	// Around the room inside a string, whose last byte holds the length: built, copied, moved and
	// assigned over strings of other lengths, and from their own bytes.
	for(std::size_t n=0; n<40; ++n)
	{
		std::string text;
		for(std::size_t i=0; i<n; ++i)
			text += static_cast<char>('a'+i%26);
		Statement st(text);
		st.source = text;
		// The copy is taken before the move, so both it and the moved statement must hold the full
		// text once st has given its own away.
		Statement copy = st;
		Statement moved = std::move(st);
		for(const SharedString* s: { &copy.keyword, &copy.source, &moved.keyword, &moved.source })
		{
			EXPECT_EQ(text, s->view()) << n;
			EXPECT_EQ(n, s->size()) << n;
			EXPECT_EQ('\0', s->c_str()[n]) << n;
		}
		// A moved-from keyword is required to be empty, which is more than std::string promises.
		EXPECT_TRUE(st.keyword.empty()) << n;

		for(std::size_t m: { 0, 14, 15, 30 })
		{
			SharedString target(std::string(m, 'x'));
			target = text;
			EXPECT_EQ(text, target.view()) << n << ' ' << m;
			SharedString other(std::string(m, 'y'));
			other = copy.keyword;
			EXPECT_EQ(text, other.view()) << n << ' ' << m;
			target = std::string(m, 'z');
			EXPECT_EQ(std::string(m, 'z'), target.view()) << n << ' ' << m;
		}

		// The empty text has no first byte to drop, and substr(1) would throw on it.
		if(n)
		{
			SharedString tail = copy.keyword;
			// The view points into the string being assigned, so the assignment must take the
			// bytes before it overwrites or releases them.
			tail = tail.view().substr(1);
			EXPECT_EQ(text.substr(1), tail.view()) << n;
			EXPECT_EQ('\0', tail.c_str()[n-1]) << n;
		}
	}
}

TEST(Statement, Location)
{
	Statement st("kw");
	st.source = "scene";
	EXPECT_EQ("scene", st.get_location());
	// Until a line is set the location is the source alone, without a ":0".
	st.line = 12;
	EXPECT_EQ("scene:12", st.get_location());
}

TEST(Statement, AppendFromToken)
{
	Statement st("kw");
	st.append_from_token(Token(Token::INTEGER, "1"))
		.append_from_token(Token(Token::STRING, "s"))
		.append_from_token(Token(Token::FLOAT, "2.5"))
		.append_from_token(Token(Token::IDENTIFIER, "name"))
		.append_from_token(Token(Token::IDENTIFIER, "true"))
		.append_from_token(Token(Token::IDENTIFIER, "False"))
		.append_from_token(Token(Token::INTEGER, "-0x10"))
		.append_from_token(Token(Token::INTEGER, "0b101"));
	// One letter for each token in order. Only the lower-case "true" becomes a bool here; "False"
	// stays a symbol.
	EXPECT_EQ("isfebeii", st.get_signature());
	EXPECT_EQ(1, st.args[0].value.value<std::int64_t>());
	EXPECT_EQ("s", st.args[1].value.value<std::string>());
	EXPECT_EQ(2.5, st.args[2].value.value<double>());
	EXPECT_EQ("name", st.args[3].value.value<Symbol>().name);
	EXPECT_TRUE(st.args[4].value.value<bool>());
	EXPECT_EQ("False", st.args[5].value.value<Symbol>().name);
	EXPECT_EQ(-16, st.args[6].value.value<std::int64_t>());
	EXPECT_EQ(5, st.args[7].value.value<std::int64_t>());

	// The holder never converts.
	EXPECT_THROW(st.args[0].value.value<double>(), Qor::type_mismatch);

	// A leading zero means octal, where 8 is no digit.
	EXPECT_THROW(st.append_from_token(Token(Token::INTEGER, "08")), Qor::lexical_error);
	EXPECT_THROW(st.append_from_token(Token(Token::INTEGER, "99999999999999999999")), Qor::lexical_error);
	EXPECT_THROW(st.append_from_token(Token(Token::SPECIAL, ";")), std::invalid_argument);
	// The three failed appends must leave the list at its eight arguments.
	EXPECT_EQ(8u, st.args.size());

	// Plain decimals around the length where overflow becomes possible, signs and zeros.
	const std::pair<const char*, std::int64_t> integers[] = {
		{ "-0", 0 }, { "+7", 7 }, { "0", 0 }, { "010", 8 },
		{ "999999999999999999", 999999999999999999 }, { "-999999999999999999", -999999999999999999 },
		{ "9223372036854775807", INT64_MAX }, { "-9223372036854775808", INT64_MIN } };
	for(const auto& [text, value]: integers)
		EXPECT_EQ(value, Statement("kw").append_from_token(Token(Token::INTEGER, text)).args[0].value.value<std::int64_t>()) << text;
	// 9223372036854775808 is one past INT64_MAX and is valid only with a minus sign, as in the
	// table above.
	for(const char* bad: { "-", "+", "1-", "9223372036854775808", "--1" })
		EXPECT_THROW(Statement("kw").append_from_token(Token(Token::INTEGER, bad)), Qor::lexical_error) << bad;
}

TEST(Statement, DeepCopy)
{
	Statement st("a");
	st.args.emplace_back('s', std::string("text"));
	st.sub.emplace_back("b");
	Statement copy = st;
	// Changes the string in place inside st, which would reach the copy if the two shared their
	// holder.
	st.args[0].value.value<std::string>() = "changed";
	st.sub.front().keyword = "c";
	EXPECT_EQ("text", copy.args[0].value.value<std::string>());
	EXPECT_EQ("b", copy.sub.front().keyword);
}

TEST(Statement, ArgumentsPastTheInlineOnes)
{
	auto dump = [](const Statement& st)
	{
		std::string out = st.get_signature();
		// The letter selects the type to read, because a holder throws on any other. Only 's' and
		// 'i' are handled, the two letters this test uses.
		for(const Value& v: st.args)
			out += ' '+(v.sig=='s' ? v.value.value<std::string>() : std::to_string(v.value.value<std::int64_t>()));
		return out;
	};

	// Every length up to past the inline room, copied, moved and assigned over other lengths;
	// strings too long to sit inside their holder show a value moved without its owner.
	for(unsigned n=0; n<6; ++n)
	{
		Statement st("kw");
		for(unsigned i=0; i<n; ++i)
			st.args.emplace_back('s', std::string(30, static_cast<char>('a'+i)));
		const std::string text = dump(st);

		Statement copy = st;
		Statement moved = std::move(st);
		EXPECT_EQ(text, dump(copy)) << n;
		EXPECT_EQ(text, dump(moved)) << n;
		EXPECT_TRUE(st.args.empty()) << n;
		for(unsigned m=0; m<6; ++m)
		{
			Statement target("kw");
			// Integers, so that leftovers of the old list would show in the signature: with n=2
			// and m=4, "iiii" must become "ss".
			for(unsigned i=0; i<m; ++i)
				target.args.emplace_back('i', std::int64_t(i));
			target = copy;
			EXPECT_EQ(text, dump(target)) << n << ' ' << m;
			// Moves from a fresh copy, as copy itself is needed again for the next m.
			Statement source = copy;
			target = std::move(source);
			EXPECT_EQ(text, dump(target)) << n << ' ' << m;
		}

		// An argument appended from the list itself while it grows.
		if(n)
		{
			// The argument is a reference into the list, so growing must not destroy the element
			// before it has been copied.
			moved.args.push_back(moved.args.front());
			// The new argument also adds an 's' to the signature in front; substr(1) drops it, so
			// that "ss a a" compares with "s a" plus " a", each a standing for thirty.
			EXPECT_EQ(text+' '+std::string(30, 'a'), dump(moved).substr(1)) << n;
		}
	}
}
