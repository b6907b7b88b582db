/*
 * Pins down the message texts of the error types, the standard exceptions they can be handled as,
 * and the fields and sort order of Diagnostic. The tests share no state and can run in any order.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include "gl/sl/errors.h"

using namespace Qor::GL::SL;

TEST(ErrorsTest, Messages)
{
	const Location main_glsl{ "main.glsl", 3 };
	const Location x_glsl{ "x.glsl", 2 };
	// Actual text first, expected second. The pair copies what() into a string while the temporary
	// exception still lives. An empty token turns into "at end of input" in place of a quoted
	// token.
	const std::pair<std::string, std::string> cases[] =
	{
		{ parse_error(main_glsl, "", "';'").what(), "main.glsl:3: Parse error at end of input: expected ';'" },
		{ parse_error(Location{ "<builtin>", 711 }, "}", "an identifier").what(), "<builtin>:711: Parse error at '}': expected an identifier" },
		{ syntax_error(x_glsl, "3", "Garbage at end of numeric literal").what(), "x.glsl:2: Syntax error near '3': Garbage at end of numeric literal" },
		{ invalid_shader_source(Location{ "<3>", 1 }, "Misplaced directive").what(), "<3>:1: Misplaced directive" },
		{ invalid_shader_source(main_glsl, "Stage '%s' not allowed here", std::string("vertex")).what(), "main.glsl:3: Stage 'vertex' not allowed here" },
		{ invalid_shader_source("a:1: x\nb:2: y").what(), "a:1: x\nb:2: y" },
		{ internal_error("Unknown opcode").what(), "Unknown opcode" },
	};
	for(const auto& c: cases)
		EXPECT_EQ(c.second, c.first);
}

TEST(ErrorsTest, ExceptionFamily)
{
	// The catch clause is the check: an exception outside the named family would escape and fail
	// the test.
	try
	{
		throw parse_error(Location{ "a", 1 }, "x", "y");
	}
	catch(const invalid_shader_source&)
	{ }
	try
	{
		throw syntax_error(Location{ "a", 1 }, "x", "y");
	}
	catch(const std::runtime_error&)
	{ }
	// Binding the temporary to a const reference keeps it alive to the end of the test, so what()
	// can be read below.
	const std::logic_error& internal = internal_error("x");
	EXPECT_STREQ("x", internal.what());
}

TEST(ErrorsTest, DiagnosticConstructors)
{
	Diagnostic d(Diagnostic::WARN, 2, 9, "unused");
	EXPECT_EQ(Diagnostic::WARN, d.severity);
	EXPECT_EQ(2, d.source);
	EXPECT_EQ(9, d.line);
	// The constructor was given one position, and the provoking one starts out equal to it.
	EXPECT_EQ(2, d.provoking_source);
	EXPECT_EQ(9, d.provoking_line);
	EXPECT_EQ("unused", d.message);
	EXPECT_EQ(0U, static_cast<unsigned>(Diagnostic::INFO));
	EXPECT_EQ(2U, static_cast<unsigned>(Diagnostic::ERR));
}

TEST(ErrorsTest, DiagnosticOrder)
{
	std::vector<Diagnostic> diagnostics;
	// Message text: the position in which each was added.
	auto add = [&diagnostics](int source, int line) {
		// The 7, 7 is the same in all entries, so it can't decide the order.
		Diagnostic d(Diagnostic::ERR, 7, 7, std::to_string(diagnostics.size()));
		d.provoking_source = source;
		d.provoking_line = line;
		diagnostics.push_back(d);
	};
	for(int source: { 1, 3, -1, 0, 2, -2 })
		add(source, 5);
	add(2, 4);
	add(2, -1);
	add(3, 5);
	add(-1, 5);
	// Negative sources come first, rising, then the others falling: -2, -1, 3, 2, 1, 0. Within a
	// source, lines rise. Entries 2 and 9 are both at -1/5 and must keep the order they were added
	// in, hence the stable sort.
	std::stable_sort(diagnostics.begin(), diagnostics.end());

	std::vector<std::string> order;
	for(const Diagnostic& d: diagnostics)
		order.push_back(std::to_string(d.provoking_source)+"/"+std::to_string(d.provoking_line)+"#"+d.message);
	// Lines compare unsigned, so -1 is the largest line.
	EXPECT_EQ((std::vector<std::string>{ "-2/5#5", "-1/5#2", "-1/5#9", "3/5#1", "3/5#8", "2/4#6", "2/5#4", "2/-1#7", "1/5#0", "0/5#3" }), order);
}
