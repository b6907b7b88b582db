// The parser's statements, expressions and literals.
#include <climits>
#include <string>
#include <gtest/gtest.h>
#include "core/variant.h"
#include "tests/gl/sl/parse_text.h"

using namespace Qor;
using namespace Qor::GL::SL;

namespace {

// One input and the text it must give. For parse_body the input is the statements of one function;
// VariablesHidingTypes puts whole functions in it and calls parse_text itself.
struct StatementCase
{
	const char* body;
	const char* result;
};

// The statements of a function body, or the error text after "!".
std::string parse_body(const std::string& body, const std::string& prefix = std::string())
{
	std::string result = parse_text(prefix+"void f() {\n"+body+"\n}");
	std::string::size_type open = result.find("void f() {");
	// A lone '!' can't mark an error, since printed expressions such as "(!f(x))" contain it. The
	// error text starts either at the very front, when nothing was kept, or right after a closing
	// brace.
	std::string::size_type bang = (result[0]=='!' ? 0 : result.find("}!"));
	if(bang!=std::string::npos)
		return result.substr(bang ? bang+1 : 0);
	// The opening "void f() {" is 10 characters and the final brace one more. For "void f() {a;}",
	// 13 characters with open at 0, this takes 2 characters from position 10: "a;". Anything
	// printed before the function, such as a struct from the prefix, is skipped as well.
	return result.substr(open+10, result.size()-open-11);
}

// Repeats open and close n times around middle: nested("(-", 2, "a", ")") gives "(-(-a))".
std::string nested(const std::string& open, unsigned n, const std::string& middle, const std::string& close)
{
	std::string text;
	for(unsigned i = 0; i<n; ++i)
		text += open;
	text += middle;
	for(unsigned i = 0; i<n; ++i)
		text += close;
	return text;
}

} // namespace

TEST(ParserStatementsTest, Expressions)
{
	// The printout puts parentheses around each operator expression, so it shows how the parser
	// grouped the operands: "a - b - c" groups from the left, "a = b = c" from the right. In
	// "a+++b" the longest token is taken first, giving a++ and then + b.
	const StatementCase cases[] = {
		{ "a - b - c;", "((a - b) - c);" },
		{ "a = b = c;", "(a = (b = c));" },
		{ "a + b * c;", "(a + (b * c));" },
		{ "a * b + c;", "((a * b) + c);" },
		{ "-a * b;", "((-a) * b);" },
		{ "-a.b;", "(-(a.b));" },
		{ "!f(x);", "(!f(x));" },
		{ "- -a;", "(-(-a));" },
		{ "a[i][j];", "((a[i])[j]);" },
		{ "a[i + 1].m;", "((a[(i + 1)]).m);" },
		{ "x++;", "(x++);" },
		{ "++x;", "(++x);" },
		{ "a+++b;", "((a++) + b);" },
		{ "f(a, b); f(); g(h(1), -x);", "f(a, b); f(); g(h(1), (-x));" },
		{ "a ? b : c ? d : e;", "(a ? b : (c ? d : e));" },
		{ "x = a || b && c == d < e << f + g;", "(x = (a || (b && (c == (d < (e << (f + g)))))));" },
		{ "x = (a + b) * c;", "(x = ((a + b) * c));" },
		{ "x += y <<= 2;", "(x += (y <<= 2));" },
		{ "v = vec4(1.0).xyz;", "(v = (vec4(1.0).xyz));" },
	};
	for(const StatementCase& c: cases)
		EXPECT_EQ(c.result, parse_body(c.body)) << c.body;
}

TEST(ParserStatementsTest, Statements)
{
	// The printout is normalized, not a copy of the source: a while loop comes back as a for with
	// empty first and last parts, and braces around a single statement disappear, while empty
	// braces and those around several statements stay.
	const StatementCase cases[] = {
		{ "if (c) a = 1; else b = 2;", "if(c) (a = 1); else (b = 2);" },
		{ "if (c) { a = 1; }", "if(c) (a = 1);" },
		{ "if (c) { a = 1; b = 2; }", "if(c) {(a = 1); (b = 2);}" },
		{ "if (c) {} else if (d) e;", "if(c) {} else if(d) e;" },
		{ "for (;;) break;", "for(; ; ) break;" },
		{ "for (int i = 0; i < 4; ++i) x += i;", "for(int i = 0; (i < 4); (++i)) (x += i);" },
		{ "for (i = 0; ; ) { continue; }", "for((i = 0); ; ) continue;" },
		{ "while (x) x--;", "for(; x; ) (x--);" },
		{ "return; return a; discard;", "return; return a; discard;" },
		{ "const float k = 1.0; vec2 v[2];", "const float k = 1.0; vec2 v[2];" },
	};
	for(const StatementCase& c: cases)
		EXPECT_EQ(c.result, parse_body(c.body)) << c.body;

	// The form depends on the section: the shared section takes the bare word and the geometry
	// stage needs an index. The Errors test tries each form in the other place.
	EXPECT_EQ("passthrough;", parse_body("passthrough;"));
	EXPECT_EQ("passthrough[0];", parse_body("passthrough[0];", "#pragma QOR stage(geometry)\n"));
}

// A variable named like a struct hides the type: a statement starting with
// the name uses the variable, until the variable's scope ends.
TEST(ParserStatementsTest, VariablesHidingTypes)
{
	const StatementCase cases[] = {
		{ "int f(int P) { P = P * 2; return P; }", "int f(int P) {(P = (P * 2)); return P;}" },
		{ "int f(P P) { P.b = 5; P.b++; return P.b; }", "int f(P P) {((P.b) = 5); ((P.b)++); return (P.b);}" },
		{ "void f() { int P = 1; P += 2; P++; }", "void f() {int P = 1; (P += 2); (P++);}" },
		{ "void f() { int P[2]; P[0] = 1; }", "void f() {int P[2]; ((P[0]) = 1);}" },
		{ "void f() { for(int P = 0; P < 2; ++P) P += 1; }", "void f() {for(int P = 0; (P < 2); (++P)) (P += 1);}" },
		{ "void f() { int P; for(P = 0; ; ) break; }", "void f() {int P; for((P = 0); ; ) break;}" },
		{ "void f() { if(c) { int P = 1; P++; } P p; }", "void f() {if(c) {int P = 1; (P++);} P p;}" },
		{ "int f(int P) { return P; } void g() { P p; }", "int f(int P) {return P;} void g() {P p;}" },
	};
	for(const StatementCase& c: cases)
		EXPECT_EQ(std::string("struct P {int b;}; ")+c.result, parse_text(std::string("struct P { int b; };\n")+c.body)) << c.body;

	// As in GLSL, the hidden name is no type; past the scope it is one again.
	const StatementCase errors[] = {
		{ "void f() { int P = 1; P p; }", "m:2: Parse error at 'p': expected an operator" },
		{ "void f() { for(int P = 0; ; ) break; P = 1; }", "m:2: Parse error at '=': expected an identifier" },
	};
	for(const StatementCase& c: errors)
	{
		std::string result = parse_text(std::string("struct P { int b; };\n")+c.body);
		// Only the error is compared, so it doesn't matter what recovery kept of the function. The
		// first '!' marks it because no body here prints one of its own.
		EXPECT_EQ(c.result, result.substr(result.find('!')+1)) << c.body;
	}
}

// As in GLSL, a type name before '(' starts a constructor, not a
// declaration: the module compile writes such statements where it drops a
// value nobody reads, so the program compile must read them back.
TEST(ParserStatementsTest, ConstructorStatements)
{
	// A space before the parenthesis makes no difference, and a constructor can start a longer
	// expression. The last case guards the other side: a type name followed by a name still
	// declares a variable.
	const StatementCase cases[] = {
		{ "ivec2(f(a[0]), 3);", "ivec2(f((a[0])), 3);" },
		{ "P(1); P (2);", "P(1); P(2);" },
		{ "vec2(x).x; P(1).b;", "(vec2(x).x); (P(1).b);" },
		{ "vec3(x) * 2.0; (a + b);", "(vec3(x) * 2.0); (a + b);" },
		{ "vec2(x)[1];", "(vec2(x)[1]);" },
		{ "for(vec2(x); ; ) break;", "for(vec2(x); ; ) break;" },
		{ "ivec2 v = ivec2(1, 2); P p; P q[2];", "ivec2 v = ivec2(1, 2); P p; P q[2];" },
	};
	for(const StatementCase& c: cases)
		EXPECT_EQ(c.result, parse_body(c.body, "struct P { int b; };\n")) << c.body;
}

TEST(ParserStatementsTest, Errors)
{
	// One mistake can give several messages. In the for loop with const, reading resumes after the
	// first semicolon, so the second is taken for an empty statement and the closing parenthesis
	// for the start of an expression. 4294967296 is one past the largest 32-bit unsigned value, so
	// it is refused with or without the suffix.
	const StatementCase cases[] = {
		{ "f(a,);", "!m:2: Parse error at ')': expected an expression" },
		{ "s.member(1);", "!m:2: Syntax error before '(': function name must be an identifier" },
		{ "(f)(x);", "!m:2: Syntax error before '(': function name must be an identifier" },
		{ "a[0](x);", "!m:2: Syntax error before '(': function name must be an identifier" },
		{ "a b;", "!m:2: Parse error at 'b': expected an operator" },
		{ ";", "!m:2: Empty statement not allowed" },
		{ "a;;", "!m:2: Empty statement not allowed" },
		{ "x = (a, b);", "!m:2: Parse error at ',': expected ')'" },
		{ "{ a; }", "!m:2: Parse error at '{': expected an expression" },
		{ "x = * a;", "!m:2: Parse error at '*': expected an expression" },
		{ "x = a ? b = c : d;", "!m:2: Parse error at '=': expected ':'" },
		{ "for (const int i = 0; ; ) break;", "!m:2: Parse error at 'int': expected an operator\n"
		  "m:2: Empty statement not allowed\nm:2: Parse error at ')': expected an expression" },
		{ "passthrough[0];", "!m:2: Parse error at '[': expected ';'" },
		{ "x = 1.5u;", "!m:2: Parse error at '1.5u': expected a literal" },
		{ "x = 4294967296;", "!m:2: Parse error at '4294967296': expected a literal" },
		{ "x = 4294967296u;", "!m:2: Parse error at '4294967296u': expected a literal" },
	};
	for(const StatementCase& c: cases)
		EXPECT_EQ(c.result, parse_body(c.body)) << c.body;
	EXPECT_EQ("!m:3: Parse error at ';': expected '['", parse_body("passthrough;", "#pragma QOR stage(geometry)\n").substr(0, 40));
}

TEST(ParserStatementsTest, Literals)
{
	struct LiteralCase
	{
		const char* token;
		// The type held here also decides which comparison runs below: 3 is checked as an int, 3u
		// as an unsigned and 2f as a float.
		Variant value;
	};
	const LiteralCase cases[] = {
		{ "1.5", 1.5f }, { "3", 3 }, { "3u", 3U }, { "2f", 2.0f }, { "1.0e3", 1000.0f }, { "1e5", 100000.0f },
		{ "1.", 1.0f }, { "2.5e-3f", 0.0025f }, { "007", 7 }, { "4294967295u", 4294967295U }, { "2147483647", 2147483647 },
		// Past the ints, a decimal literal stands for its bits.
		{ "2147483648", INT_MIN }, { "4294967295", -1 },
		{ "true", true }, { "false", false },
	};
	for(const LiteralCase& c: cases)
	{
		SCOPED_TRACE(c.token);
		Module module;
		// The printout repeats the literal as it was written, so it can't show a wrong value. The
		// module is kept to read the value from the tree, and must outlive the pointers taken into
		// it.
		EXPECT_EQ(std::string("float x = ")+c.token+";", parse_text(std::string("float x = ")+c.token+";", &module));
		auto var = dynamic_cast<const VariableDeclaration*>(module.shared.content.body.front().get());
		ASSERT_TRUE(var);
		auto lit = dynamic_cast<const Literal*>(var->init_expression.get());
		ASSERT_TRUE(lit);
		if(c.value.check_type<float>())
			EXPECT_EQ(c.value.value<float>(), lit->value.value<float>());
		else if(c.value.check_type<int>())
			EXPECT_EQ(c.value.value<int>(), lit->value.value<int>());
		else if(c.value.check_type<unsigned>())
			EXPECT_EQ(c.value.value<unsigned>(), lit->value.value<unsigned>());
		else
			EXPECT_EQ(c.value.value<bool>(), lit->value.value<bool>());
		EXPECT_EQ(nullptr, lit->oper);
	}
}

// Deep nesting from outside text stops at a bound, so the passes that recurse over the tree stay on the stack.
TEST(ParserStatementsTest, NestingIsBounded)
{
	// 300 levels are within the bound. The source's own parentheses aren't kept and each minus
	// gets a pair instead, so "-(-(a))" prints as "(-(-a))".
	EXPECT_EQ("(x = " + nested("(-", 300, "a", ")") + ");", parse_body("x = " + nested("-(", 300, "a", ")") + ";"));

	// This chain has no brackets, yet it is deep: subtraction groups from the left, so each
	// further term puts the whole expression so far one level down.
	std::string chain = "x = a";
	for(unsigned i = 0; i<1200; ++i)
		chain += " - a";
	// Each case gets its depth from a different construct: parentheses, prefix operators, calls,
	// subscripts, chains grouping left or right, and nested statements. A bound on just one of
	// them would let the others through.
	const std::string cases[] = {
		"x = " + nested("(", 1200, "a", ")") + ";",
		"x = " + nested("- ", 1200, "a", "") + ";",
		"x = " + nested("a + (", 1200, "a", ")") + ";",
		"x = " + nested("f(", 1200, "a", ")") + ";",
		"x = " + nested("a[", 1200, "0", "]") + ";",
		chain + ";",
		"x = " + nested("a = ", 1200, "a", "") + ";",
		nested("if (a) ", 1200, "b;", ""),
		nested("if (a) {", 1200, "b;", "}"),
	};
	for(const std::string& c: cases)
	{
		std::string result = parse_body(c);
		EXPECT_NE(std::string::npos, result.find("Nesting too deep")) << c.substr(0, 20);
		EXPECT_EQ(0U, result.find("!m:2: Syntax error near '")) << result.substr(0, 200);
	}
}
