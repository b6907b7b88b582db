/*
 * Checks the GLSL text written for syntax trees that the tests build by hand. Nodes are made with
 * the tree builder helpers or filled in field by field, appended to a Stage, and the formatted
 * text is compared with a literal, down to blank lines and spaces. The Stage also carries the GLSL
 * version and API, which decide the header, the form of line directives and the interface
 * keywords. No parser or resolver runs, so types, sources and line numbers are those the test or
 * the helpers put in the nodes.
 */
#include "gl/sl/glsl/formatter.h"
#include <functional>
#include <gtest/gtest.h>
#include "tests/gl/sl/tree_builder.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;
using namespace Qor::GL::SL::Tree;

namespace {

// A new Formatter is used for each stage, so no state carries over from one table row to the next.
std::string format_stage(Stage& stage)
{
	return Formatter().apply(stage);
}

// Sets the version and API that the header depends on. Tests that construct a Stage directly leave
// the version unset, and their expected text starts with an empty line instead of a #version line.
Stage make_stage(Stage::Type type, const Version& version, GraphicsApi api = OPENGL)
{
	Stage stage(type);
	stage.required_features.glsl_version = version;
	stage.required_features.target_api = api;
	return stage;
}

// Passes neither a declaration nor a type, so expressions made from these names count as
// unresolved where the formatter looks at operand types.
ExprPtr r(const char* name) { return ref(name); }

} // namespace

TEST(FormatterTest, ParenthesesFollowPrecedenceAndAssociativity)
{
	struct Row
	{
		// A function instead of a finished tree: the rows are const, and statement() takes over
		// the tree it is given, so a new one is made when the row runs.
		std::function<ExprPtr()> make;
		const char* expected;
	};
	// Parentheses go beyond strict need: different operators of equal precedence are grouped,
	// giving (a+b)-c, while a left-nested chain of one operator stays bare as a-b-c. An assignment
	// or a conditional chains bare on its right side only. The spaces in "- -a" and "a+ ++b" keep
	// two signs from being read as one longer token. The literal 017 must come out as 17, because
	// GLSL would read the written form as octal 15.
	const Row rows[] =
	{
		{ [] { return binary("+", binary("*", r("a"), r("b")), r("c")); }, "a*b+c" },
		{ [] { return binary("*", r("a"), binary("+", r("b"), r("c"))); }, "a*(b+c)" },
		{ [] { return binary("-", binary("+", r("a"), r("b")), r("c")); }, "(a+b)-c" },
		{ [] { return binary("+", r("a"), binary("-", r("b"), r("c"))); }, "a+(b-c)" },
		{ [] { return binary("-", binary("-", r("a"), r("b")), r("c")); }, "a-b-c" },
		{ [] { return binary("-", r("a"), binary("-", r("b"), r("c"))); }, "a-(b-c)" },
		{ [] { return binary("/", r("a"), binary("*", r("b"), r("c"))); }, "a/(b*c)" },
		{ [] { return assign("=", assign("=", r("a"), r("b")), r("c")); }, "(a = b) = c" },
		{ [] { return assign("=", r("a"), assign("=", r("b"), r("c"))); }, "a = b = c" },
		{ [] { return assign("+=", r("x"), binary("*", r("y"), r("z"))); }, "x += y*z" },
		{ [] { return member(prefix("-", r("a")), "x"); }, "(-a).x" },
		{ [] { return prefix("-", member(r("a"), "x")); }, "-a.x" },
		{ [] { return ternary(r("c"), ternary(r("d"), r("e"), r("f")), r("g")); }, "c?(d?e:f):g" },
		{ [] { return ternary(r("c"), r("a"), ternary(r("b"), r("d"), r("e"))); }, "c?a:b?d:e" },
		{ [] { return binary("+", ternary(r("c"), r("a"), r("b")), r("d")); }, "(c?a:b)+d" },
		{ [] { return subscript(r("a"), subscript(r("b"), r("i"))); }, "a[(b[i])]" },
		{ [] { return subscript(r("a"), binary("+", r("i"), lit("1"))); }, "a[i+1]" },
		{ [] { return subscript(subscript(r("a"), r("i")), r("j")); }, "a[i][j]" },
		{ [] { return swizzle(subscript(r("a"), r("i")), "xy"); }, "a[i].xy" },
		{ [] { return prefix("!", binary("&&", r("a"), r("b"))); }, "!(a&&b)" },
		{ [] { return binary("*", postfix("++", r("i")), r("b")); }, "i++*b" },
		{ [] { return postfix("++", member(r("s"), "n")); }, "s.n++" },
		{ [] { return prefix("-", prefix("-", r("a"))); }, "- -a" },
		{ [] { return binary("-", r("a"), prefix("-", r("b"))); }, "a- -b" },
		{ [] { return binary("+", r("a"), prefix("++", r("b"))); }, "a+ ++b" },
		{ [] { return binary("-", postfix("--", r("a")), r("b")); }, "a-- -b" },
		{ [] { return call("f", nullptr, nullptr, binary("+", r("a"), r("b")), assign("=", r("c"), r("d"))); }, "f(a+b, c = d)" },
		{ [] { return binary("*", call("f", nullptr, nullptr), r("b")); }, "f()*b" },
		{ [] { return binary("*", lit("2.0"), lit("1e3")); }, "2.0*1e3" },
		// Integers by value: a leading zero would read as octal.
		{ [] { return binary("+", lit("017"), lit("00")); }, "17+0" },
		{ [] { return binary("+", lit("0017u"), lit("08")); }, "17u+8" }
	};

	for(const Row& row: rows)
	{
		Stage stage(Stage::VERTEX);
		append(stage.content, statement(row.make()));
		// The leading newline is the empty line that stands before the content even without a
		// version.
		EXPECT_EQ(format_stage(stage), std::string("\n")+row.expected+";");
	}
}

TEST(FormatterTest, RightOperandsOfOneOperatorKeepTheirGroupingWhereItMatters)
{
	Types types;
	// Attaches a type to the reference, since the grouping rule depends on it: the same tree shape
	// prints as i+j+k for ints and as a+(b+c) for floats.
	auto typed = [&types](const char* type, const char* name) { return ref(name, nullptr, &types.get(type)); };
	auto f = [&typed](const char* name) { return typed("float", name); };
	auto i = [&typed](const char* name) { return typed("int", name); };
	struct Row
	{
		std::function<ExprPtr()> make;
		const char* expected;
	};
	// With 32-bit floats and a=1e8, b=-1e8, c=1, the sum (a+b)+c is 1, but b+c rounds back to -1e8
	// and a+(b+c) is 0, so the parentheses must stay. Integer division truncates, so it cannot be
	// regrouped either: 3*(5/2) is 6, while 3*5/2 is 7.
	const Row rows[] =
	{
		// Float operations round at each step.
		{ [&] { return binary("+", f("a"), binary("+", f("b"), f("c"))); }, "a+(b+c)" },
		{ [&] { return binary("*", f("a"), binary("*", f("b"), f("c"))); }, "a*(b*c)" },
		{ [&] { return binary("+", binary("+", f("a"), f("b")), f("c")); }, "a+b+c" },
		{ [&] { return binary("*", typed("vec2", "v"), binary("*", f("b"), f("c"))); }, "v*(b*c)" },
		{ [&] { return binary("*", typed("mat4", "m"), binary("*", typed("mat4", "n"), typed("vec4", "p"))); }, "m*(n*p)" },
		// Integer sums and products wrap, so any grouping gives the same value.
		{ [&] { return binary("+", i("i"), binary("+", i("j"), i("k"))); }, "i+j+k" },
		{ [&] { return binary("*", i("i"), binary("*", i("j"), i("k"))); }, "i*j*k" },
		{ [&] { return binary("*", typed("uvec2", "u"), binary("*", typed("uint", "w"), typed("uint", "x"))); }, "u*w*x" },
		{ [&] { return binary("-", i("i"), binary("+", i("j"), i("k"))); }, "i-(j+k)" },
		{ [&] { return binary("-", i("i"), binary("-", i("j"), i("k"))); }, "i-(j-k)" },
		{ [&] { return binary("*", i("i"), binary("/", i("j"), i("k"))); }, "i*(j/k)" },
		{ [&] { return binary("/", i("i"), binary("/", i("j"), i("k"))); }, "i/(j/k)" },
		{ [&] { return binary("%", i("i"), binary("%", i("j"), i("k"))); }, "i%(j%k)" },
		{ [&] { return binary("<<", i("i"), binary("<<", i("j"), i("k"))); }, "i<<(j<<k)" },
		// Beside a float, the integer sum would become a float sum.
		{ [&] { return binary("+", f("a"), binary("+", i("j"), i("k"))); }, "a+(j+k)" },
		{ [&] {
			// Without the parentheses i+j would be an integer sum. With i=2147483647, j=1 and
			// b=0.0 it would wrap to a negative number, while i+(j+b) gives about 2147483648.0.
			ExprPtr inner = binary("+", i("j"), f("b"));
			// The types of both sums are set by hand, as no resolver runs here. This one has to be
			// set before the node is moved into the outer sum.
			inner->type = &types.float_type;
			ExprPtr outer = binary("+", i("i"), std::move(inner));
			outer->type = &types.float_type;
			return outer;
		}, "i+(j+b)" },
		// Bitwise and logical operators take integers and booleans only.
		{ [&] { return binary("&", i("i"), binary("&", i("j"), i("k"))); }, "i&j&k" },
		{ [&] { return binary("^", i("i"), binary("^", i("j"), i("k"))); }, "i^j^k" },
		{ [&] { return binary("&&", typed("bool", "p"), binary("&&", typed("bool", "q"), typed("bool", "s"))); }, "p&&q&&s" },
		{ [&] { return binary("||", typed("bool", "p"), binary("||", typed("bool", "q"), typed("bool", "s"))); }, "p||q||s" },
		// An unresolved type keeps what was written.
		{ [] { return binary("+", r("a"), binary("+", r("b"), r("c"))); }, "a+(b+c)" }
	};

	for(const Row& row: rows)
	{
		Stage stage(Stage::VERTEX);
		append(stage.content, statement(row.make()));
		EXPECT_EQ(format_stage(stage), std::string("\n")+row.expected+";");
	}
}

TEST(FormatterTest, HeaderNamesVersionAndExtensions)
{
	struct Row
	{
		GraphicsApi api;
		Version version;
		// Pointer to the one flag of Features that the row turns on, or null for none.
		bool Features::*extension;
		const char* expected;
	};
	// The number is the major version times 100 plus the minor, so 3.20 gives 320. The "es" suffix
	// belongs to OpenGL ES from 3.00 on; version 1.00 is written without it. A default Version
	// writes no #version line at all.
	const Row rows[] =
	{
		{ OPENGL, Version(), nullptr, "\nx;" },
		{ OPENGL, Version(4, 60), nullptr, "#version 460\n\nx;" },
		{ OPENGL, Version(1, 10), nullptr, "#version 110\n\nx;" },
		{ OPENGL_ES, Version(1, 0), nullptr, "#version 100\n\nx;" },
		{ OPENGL_ES, Version(3, 0), nullptr, "#version 300 es\n\nx;" },
		{ OPENGL_ES, Version(3, 20), nullptr, "#version 320 es\n\nx;" },
		{ OPENGL, Version(1, 40), &Features::arb_uniform_buffer_object, "#version 140\n#extension GL_ARB_uniform_buffer_object: require\n\nx;" },
		{ OPENGL, Version(1, 20), &Features::ext_texture_array, "#version 120\n#extension GL_EXT_texture_array: require\n\nx;" }
	};
	for(const Row& row: rows)
	{
		Stage stage = make_stage(Stage::FRAGMENT, row.version, row.api);
		if(row.extension)
			stage.required_features.*row.extension = true;
		append(stage.content, statement(r("x")));
		EXPECT_EQ(format_stage(stage), row.expected);
	}

	// The flags are turned on in a shuffled order, while the expected lines keep one fixed order.
	// The stage has no content, so the text ends with the empty line after the header.
	Stage all = make_stage(Stage::FRAGMENT, Version(1, 30));
	for(bool Features::*flag: { &Features::ext_texture_array, &Features::arb_enhanced_layouts, &Features::ext_gpu_shader4,
		&Features::arb_shader_storage_buffer_object, &Features::arb_explicit_attrib_location, &Features::arb_uniform_buffer_object,
		&Features::arb_explicit_uniform_location, &Features::arb_separate_shader_objects, &Features::arb_gpu_shader5 })
		all.required_features.*flag = true;
	EXPECT_EQ(format_stage(all), "#version 130\n"
		"#extension GL_ARB_enhanced_layouts: require\n"
		"#extension GL_ARB_explicit_attrib_location: require\n"
		"#extension GL_ARB_explicit_uniform_location: require\n"
		"#extension GL_ARB_gpu_shader5: require\n"
		"#extension GL_ARB_separate_shader_objects: require\n"
		"#extension GL_ARB_uniform_buffer_object: require\n"
		"#extension GL_ARB_shader_storage_buffer_object: require\n"
		"#extension GL_EXT_gpu_shader4: require\n"
		"#extension GL_EXT_texture_array: require\n\n");
}

TEST(FormatterTest, LinesFollowTheSource)
{
	struct Row
	{
		GraphicsApi api;
		Version version;
		// Where the statements a and b claim to come from. The source number is the second
		// argument of the expected #line directives.
		int source1, line1, source2, line2;
		const char* expected;
	};
	const Row rows[] =
	{
		{ OPENGL, Version(3, 30), 1, 10, 1, 11, "#version 330\n\n#line 10 1\na;\nb;" },
		{ OPENGL, Version(3, 30), 1, 10, 1, 12, "#version 330\n\n#line 10 1\na;\n\nb;" },
		{ OPENGL, Version(3, 30), 1, 10, 1, 20, "#version 330\n\n#line 10 1\na;\n#line 20 1\nb;" },
		{ OPENGL, Version(1, 20), 1, 10, 1, 20, "#version 120\n\n#line 9 1\na;\n#line 19 1\nb;" },
		{ OPENGL_ES, Version(3, 0), 1, 10, 1, 20, "#version 300 es\n\n#line 10 1\na;\n#line 20 1\nb;" },
		{ OPENGL_ES, Version(1, 0), 1, 10, 1, 20, "#version 100\n\n#line 10 1\na;\n#line 20 1\nb;" },
		{ OPENGL, Version(4, 60), 1, 10, 1, 9, "#version 460\n\n#line 10 1\na;\n#line 9 1\nb;" },
		{ OPENGL, Version(4, 60), 1, 10, 2, 11, "#version 460\n\n#line 10 1\na;\n#line 11 2\nb;" },
		// Generated code never gets a directive; source code after it always does.
		{ OPENGL, Version(4, 60), 0, 5, 0, 50, "#version 460\n\na;\nb;" },
		{ OPENGL, Version(4, 60), 0, 5, 1, 6, "#version 460\n\na;\n#line 6 1\nb;" },
		{ OPENGL, Version(4, 60), 1, 6, 0, 50, "#version 460\n\n#line 6 1\na;\nb;" },
		// Built-in and internal statements are left out.
		{ OPENGL, Version(4, 60), -1, 5, 1, 6, "#version 460\n\n#line 6 1\nb;" },
		{ OPENGL, Version(4, 60), 1, 6, -2, 7, "#version 460\n\n#line 6 1\na;" }
	};
	for(const Row& row: rows)
	{
		Stage stage = make_stage(Stage::VERTEX, row.version, row.api);
		append(stage.content, statement(r("a"), row.source1, row.line1));
		append(stage.content, statement(r("b"), row.source2, row.line2));
		EXPECT_EQ(format_stage(stage), row.expected) << row.line1 << " " << row.line2;
	}
}

TEST(FormatterTest, ElseIfChainsStayFlat)
{
	Types types;
	Stage stage = make_stage(Stage::FRAGMENT, Version(3, 30));
	// append() hands back a plain pointer to the node the stage now owns, so the body can still be
	// filled afterwards.
	FunctionDeclaration* main = append(stage.content, function(types.void_type, "main", true, 1, 1));

	NodePtr<Conditional> inner(new Conditional);
	inner->source = 1;
	inner->line = 5;
	inner->condition = r("c");
	append(inner->body, statement(r("d"), 1, 6));
	append(inner->else_body, statement(r("e"), 1, 8));

	NodePtr<Conditional> outer(new Conditional);
	outer->source = 1;
	outer->line = 3;
	outer->condition = r("a");
	append(outer->body, statement(r("b"), 1, 4));
	// The inner conditional is the only statement of the else branch, which is what lets it be
	// written as "else if" at the same depth.
	append(outer->else_body, std::move(inner));
	append(main->body, std::move(outer));

	EXPECT_EQ(format_stage(stage), "#version 330\n\n#line 1 1\n"
		"void main()\n"
		"{\n"
		"  if(a)\n"
		"    b;\n"
		"  else if(c)\n"
		"    d;\n"
		"  else\n"
		"    e;\n"
		"}");
}

// A then-branch that ends in an if without else keeps its braces, or the else
// would bind to the inner if.
TEST(FormatterTest, ElseStaysWithItsOwnIf)
{
	// Leaving out the last argument gives an if without else, the open form that a following else
	// would attach to.
	auto cond = [](const char* c, StmtPtr then, StmtPtr otherwise = nullptr) {
		NodePtr<Conditional> node(new Conditional);
		node->condition = r(c);
		node->body.body.push_back(std::move(then));
		if(otherwise)
			node->else_body.body.push_back(std::move(otherwise));
		return StmtPtr(std::move(node));
	};
	auto loop = [](StmtPtr body) {
		NodePtr<Iteration> node(new Iteration);
		// With only a condition set, and neither an init statement nor a loop expression, the loop
		// is written as while.
		node->condition = r("w");
		node->body.body.push_back(std::move(body));
		return StmtPtr(std::move(node));
	};
	struct Row
	{
		std::function<StmtPtr()> make;
		const char* expected;
	};
	// Without braces the first row would read if(a) if(b) x; else y; and the else would belong to
	// if(b). With a false, y would then not run; with a true and b false, it would run wrongly. An
	// open if at the end of a loop body or of an else-if chain has the same effect, so those rows
	// need braces around the whole then-branch too.
	const Row rows[] =
	{
		{ [&] { return cond("a", cond("b", statement(r("x"))), statement(r("y"))); },
			"if(a)\n{\n  if(b)\n    x;\n}\nelse\n  y;" },
		{ [&] { return cond("a", loop(cond("b", statement(r("x")))), statement(r("y"))); },
			"if(a)\n{\n  while(w)\n    if(b)\n      x;\n}\nelse\n  y;" },
		{ [&] { return cond("a", cond("b", statement(r("x")), cond("c", statement(r("z")))), statement(r("y"))); },
			"if(a)\n{\n  if(b)\n    x;\n  else if(c)\n    z;\n}\nelse\n  y;" },
		// An else whose braces hold one if is written "else if": it is open all the same.
		{ [&] {
			StmtPtr inner = cond("b", statement(r("x")), cond("c", statement(r("z"))));
			// The cast holds because cond() always creates a Conditional. The flag is set before
			// the node is moved into the outer if.
			static_cast<Conditional&>(*inner).else_body.use_braces = true;
			return cond("a", std::move(inner), statement(r("y")));
		}, "if(a)\n{\n  if(b)\n    x;\n  else if(c)\n    z;\n}\nelse\n  y;" },
		// A closed inner if needs no braces.
		{ [&] { return cond("a", cond("b", statement(r("x")), statement(r("z"))), statement(r("y"))); },
			"if(a)\n  if(b)\n    x;\n  else\n    z;\nelse\n  y;" },
		{ [&] { return cond("a", cond("b", statement(r("x")))); }, "if(a)\n  if(b)\n    x;" }
	};
	Types types;
	for(const Row& row: rows)
	{
		Stage stage = make_stage(Stage::VERTEX, Version(4, 60));
		FunctionDeclaration* main = append(stage.content, function(types.void_type, "main"));
		main->body.body.push_back(row.make());
		std::string text = format_stage(stage);
		// The first "{\n" opens main, as the header contains no brace. Closing braces inside the
		// function are indented, so the last "\n}" is the one that ends main, and what lies
		// between is the body.
		std::string::size_type start = text.find("{\n")+2;
		std::string body = text.substr(start, text.rfind("\n}")-start);
		std::string expected;
		// Puts two spaces before the first character and after each newline, so the rows can be
		// written without the indentation that main adds. The test for the first character comes
		// first, so c[-1] is never read before the start of the string.
		for(const char* c = row.expected; *c; ++c)
			expected += (c==row.expected || c[-1]=='\n' ? std::string("  ")+*c : std::string(1, *c));
		EXPECT_EQ(body, expected) << row.expected;
	}
}

TEST(FormatterTest, BlocksFunctionsAndLoops)
{
	Types types;
	Stage stage(Stage::VERTEX);
	// Passing false makes a prototype: the text ends with a semicolon after the parameters and has
	// no body.
	NodePtr<FunctionDeclaration> prototype = function(types.float_type, "f", false);
	prototype->parameters.push_back(variable(types.vec2, "p", "in"));
	prototype->parameters.push_back(variable(types.int_type, "n", "out"));
	append(stage.content, std::move(prototype));

	FunctionDeclaration* main = append(stage.content, function(types.void_type, "main"));

	NodePtr<Iteration> counted(new Iteration);
	counted->init_statement = variable(types.int_type, "i");
	// variable() returned a VariableDeclaration, but the loop holds it as a general statement, so
	// a cast is needed to reach the initializer. In the output it stands inside the for header,
	// not on a line of its own.
	static_cast<VariableDeclaration&>(*counted->init_statement).init_expression = lit("0");
	counted->condition = binary("<", r("i"), lit("4"));
	counted->loop_expression = prefix("++", r("i"));
	append(counted->body, statement(r("x")));
	append(counted->body, jump("break"));
	counted->body.use_braces = true;
	append(main->body, std::move(counted));

	NodePtr<Iteration> loop_while(new Iteration);
	loop_while->condition = r("go");
	append(loop_while->body, jump("continue"));
	append(main->body, std::move(loop_while));

	// With nothing set it becomes an endless loop, and the empty body is written as "{ }" on the
	// same line because a loop still needs a statement after its header.
	NodePtr<Iteration> forever(new Iteration);
	append(main->body, std::move(forever));

	NodePtr<Conditional> empty_if(new Conditional);
	empty_if->condition = r("z");
	// An empty body with braces requested is written as an opening brace, an empty line and a
	// closing brace, the same form that the empty function g gets below.
	empty_if->body.use_braces = true;
	append(main->body, std::move(empty_if));
	append(main->body, ret());

	NodePtr<FunctionDeclaration> empty = function(types.void_type, "g");
	append(stage.content, std::move(empty));

	EXPECT_EQ(format_stage(stage), "\n"
		"float f(in vec2 p, out int n);\n"
		"void main()\n"
		"{\n"
		"  for(int i = 0; i<4; ++i)\n"
		"  {\n"
		"    x;\n"
		"    break;\n"
		"  }\n"
		"  while(go)\n"
		"    continue;\n"
		"  for(;;) { }\n"
		"  if(z)\n"
		"  {\n"
		"\n"
		"  }\n"
		"  return;\n"
		"}\n"
		"void g()\n"
		"{\n"
		"\n"
		"}");
}

TEST(FormatterTest, DeclarationsAndOldInterfaceKeywords)
{
	struct Row
	{
		Stage::Type type;
		Version version;
		const char* interface;
		const char* expected;
	};
	// Below 1.30 a vertex input becomes attribute, while a vertex output or a fragment input
	// becomes varying. Uniforms and geometry inputs keep their keyword. An unset version must not
	// be taken for an old one, so it keeps "in" although its number is lower than 1.30.
	const Row rows[] =
	{
		{ Stage::VERTEX, Version(1, 10), "in", "attribute vec3 position;" },
		{ Stage::VERTEX, Version(1, 20), "out", "varying vec3 position;" },
		{ Stage::VERTEX, Version(1, 30), "in", "in vec3 position;" },
		{ Stage::FRAGMENT, Version(1, 20), "in", "varying vec3 position;" },
		{ Stage::FRAGMENT, Version(1, 20), "uniform", "uniform vec3 position;" },
		{ Stage::GEOMETRY, Version(1, 20), "in", "in vec3 position;" },
		{ Stage::VERTEX, Version(), "in", "in vec3 position;" },
		{ Stage::FRAGMENT, Version(1, 0), "in", "varying vec3 position;" }
	};
	Types types;
	for(const Row& row: rows)
	{
		Stage stage = make_stage(row.type, row.version);
		append(stage.content, variable(types.vec3, "position", row.interface));
		std::string text = format_stage(stage);
		// Takes the last line only, because the rows have different headers and one has none.
		EXPECT_EQ(text.substr(text.rfind('\n')+1), row.expected);
	}

	Stage stage(Stage::FRAGMENT);
	NodePtr<VariableDeclaration> tex = variable(types.sampler2D, "tex", "uniform");
	tex->layout = layout("location", 0);
	// The bool tells whether a value follows, which zero alone could not show: location=0 is
	// written with its value, while early_fragment_tests below has false and 0 and is written as a
	// bare name.
	tex->layout->qualifiers.push_back({ "binding", true, 2 });
	append(stage.content, std::move(tex));
	NodePtr<VariableDeclaration> color = variable(types.vec4, "color", "in");
	// The fields are filled in a different order from the output, which puts interpolation and
	// sampling before the interface, and precision just before the type.
	color->interpolation = "flat";
	color->sampling = "centroid";
	color->precision = "mediump";
	append(stage.content, std::move(color));
	NodePtr<VariableDeclaration> weights = variable(types.float_type, "weights", "const");
	weights->type_declaration = nullptr;
	// The type name already contains the size, but the expected text has it only after the
	// variable name, as "float weights[4]". The size comes from array_size and the bracket in the
	// type name has to be dropped.
	weights->type = "float[4]";
	weights->constant = true;
	// The helper was given "const" as the interface. Once that is cleared, the constant flag is
	// the only source of the keyword, which must appear once.
	weights->interface.clear();
	weights->array = true;
	weights->array_size = lit("4");
	append(stage.content, std::move(weights));
	NodePtr<VariableDeclaration> scale = variable(types.float_type, "scale");
	scale->init_expression = binary("*", lit("2.0"), r("k"));
	append(stage.content, std::move(scale));
	NodePtr<Precision> precision(new Precision);
	precision->precision = "highp";
	precision->type = "float";
	append(stage.content, std::move(precision));
	NodePtr<InterfaceLayout> early(new InterfaceLayout);
	early->interface = "in";
	early->layout.qualifiers.push_back({ "early_fragment_tests", false, 0 });
	append(stage.content, std::move(early));

	EXPECT_EQ(format_stage(stage), "\n"
		"layout(location=0, binding=2) uniform sampler2D tex;\n"
		"flat centroid in mediump vec4 color;\n"
		"const float weights[4];\n"
		"float scale = 2.0*k;\n"
		"precision highp float;\n"
		"layout(early_fragment_tests) in;");
}

TEST(FormatterTest, InterfaceBlocksAndStructs)
{
	Types types;
	Stage stage = make_stage(Stage::VERTEX, Version(3, 30));

	NodePtr<StructDeclaration> light(new StructDeclaration);
	light->name = "Light";
	append(light->members, variable(types.vec3, "dir"));
	append(light->members, variable(types.vec4, "color"));
	// The pointer is kept because the node is moved into the stage, and the member of the block
	// below needs the type.
	StructDeclaration* light_type = append(stage.content, std::move(light));

	NodePtr<StructDeclaration> named(new StructDeclaration);
	named->name = "_uniform_Lighting";
	// The block name is what gets written; the struct's own name "_uniform_Lighting" must not
	// appear in the text. The struct adds no output at its own place either, as its members are
	// written where the variable is declared.
	named->block_name = "Lighting";
	append(named->members, variable(*light_type, "lights"));
	StructDeclaration* named_type = append(stage.content, std::move(named));
	NodePtr<VariableDeclaration> named_var = variable(*named_type, "lighting", "uniform");
	named_var->block_declaration = named_type;
	named_var->layout = layout("std140");
	VariableDeclaration* lighting = append(stage.content, std::move(named_var));

	NodePtr<StructDeclaration> anonymous(new StructDeclaration);
	anonymous->name = "_out_Vertex";
	anonymous->block_name = "Vertex";
	append(anonymous->members, variable(types.vec2, "uv"));
	StructDeclaration* anonymous_type = append(stage.content, std::move(anonymous));
	// The name contains a space, so it cannot be a GLSL identifier. The expected block ends with
	// "};" and no instance name.
	NodePtr<VariableDeclaration> anonymous_var = variable(*anonymous_type, "out Vertex", "out");
	anonymous_var->block_declaration = anonymous_type;
	VariableDeclaration* vertex = append(stage.content, std::move(anonymous_var));

	// Shows both kinds of access: a member of the block without an instance name is written as
	// plain "uv", while the named block keeps its prefix, giving "lighting.lights.dir.xy".
	append(stage.content, statement(assign("=", member(ref("out Vertex", vertex), "uv"),
		swizzle(member(member(ref("lighting", lighting), "lights"), "dir"), "xy"))));

	EXPECT_EQ(format_stage(stage), "#version 330\n\n"
		"struct Light\n"
		"{\n"
		"  vec3 dir;\n"
		"  vec4 color;\n"
		"};\n"
		"\n"
		"layout(std140) uniform Lighting\n"
		"{\n"
		"  Light lights;\n"
		"} lighting;\n"
		"\n"
		"out Vertex\n"
		"{\n"
		"  vec2 uv;\n"
		"};\n"
		"uv = lighting.lights.dir.xy;");
}
