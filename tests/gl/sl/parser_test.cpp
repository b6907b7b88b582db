// The parser's module structure, declarations, directives and error recovery.
#include <algorithm>
#include <climits>
#include <string>
#include <gtest/gtest.h>
#include "core/format.h"
#include "core/string_utils.h"
#include "tests/gl/sl/parse_text.h"

using namespace Qor;
using namespace Qor::GL::SL;

namespace {

// The text is a whole source and the result everything parse_text gives for it: the kept
// declarations, then '!' and the messages. Both are C strings, so a text with a zero byte inside
// can't be a case here.
struct ParseCase
{
	const char* text;
	const char* result;
};

// Taking a pair of pointers lets each test pass a table of its own length. The source text is
// shown when a case fails.
void check_cases(const ParseCase* begin, const ParseCase* end)
{
	for(const ParseCase* c = begin; c!=end; ++c)
		EXPECT_EQ(c->result, parse_text(c->text)) << c->text;
}

} // namespace

TEST(ParserTest, Declarations)
{
	// Several declarations don't come back as written. Qualifiers are printed in a fixed order,
	// and an auto constant_id is held as -1. An interface block becomes a struct plus a variable
	// of that struct; a second block named L gets the struct name _uniform_L_1, so the two don't
	// clash, while the name in parentheses stays L.
	const ParseCase cases[] = {
		{ "", "" },
		{ "float x;", "float x;" },
		{ "const highp float k[2] = x;", "const highp float k[2] = x;" },
		{ "flat centroid in vec2 uv;", "in centroid flat vec2 uv;" },
		{ "layout(location = 0) out vec4 c;", "layout(location=0) out vec4 c;" },
		{ "layout(std140, binding=3) uniform;", "layout(std140,binding=3) uniform;" },
		{ "layout(constant_id = auto) const int n = 3;", "layout(constant_id=-1) const int n = 3;" },
		{ "uniform Lighting { vec4 color; };",
		  "struct _uniform_Lighting(Lighting) {vec4 color;}; uniform _uniform_Lighting uniform Lighting;" },
		{ "uniform L { float a; }; uniform L { float b; };",
		  "struct _uniform_L(L) {float a;}; uniform _uniform_L uniform L; "
		  "struct _uniform_L_1(L) {float b;}; uniform _uniform_L_1 uniform L;" },
		{ "layout(std430) buffer Data { layout(offset=4) float v[]; } data[2];",
		  "struct _buffer_Data(Data) {layout(offset=4) float v[];}; layout(std430) buffer _buffer_Data data[2];" },
		{ "typedef vector(3) float v3; typedef float farr[]; typedef farr f2;",
		  "typedef vector(3) float v3; typedef array(0) float farr; typedef alias(0) farr f2;" },
		{ "typedef image(shadow, dimensions=cube[], sampled, shadow) float sc;",
		  "typedef image(4[],sampled,shadow) float sc;" },
		{ "struct S { float a; int b[2]; }; S s;", "struct S {float a; int b[2];}; S s;" },
		{ "precision mediump float;", "precision mediump float;" },
		{ "virtual float f(in float x, out vec2 y, inout int z) override;",
		  "virtual float f(in float x, out vec2 y, inout int z) override;" },
		{ "void main() { }", "void main() {}" },
		{ "import lib;", "import lib;" },
	};
	check_cases(std::begin(cases), std::end(cases));
}

TEST(ParserTest, DeclarationErrors)
{
	const ParseCase cases[] = {
		{ "layout() uniform;", "!m:1: Parse error at ')': expected a layout qualifier name" },
		{ "layout(location=-1) out vec4 c;", "!m:1: Parse error at '-': expected an integer literal" },
		{ "layout(location=2147483648) out vec4 c;", "!m:1: Parse error at '2147483648': expected an integer literal" },
		{ "layout(location=", "!m:1: Parse error at end of input: expected an integer literal" },
		{ "layout(a b) out vec4 c;", "!m:1: Parse error at 'b': expected ','" },
		{ "buffer float x;", "!m:1: Parse error at 'buffer': expected buffer block declaration" },
		{ "typedef vector(2) float v2[];", "!m:1: Parse error at '[': expected ';'" },
		{ "typedef float v[3];", "!m:1: Parse error at '3': expected ']'" },
		{ "typedef image(dimensions=4) float x;", "!m:1: Parse error at '4': expected dimensions" },
		{ "typedef image() float x;", "!m:1: Parse error at ')': expected image type attribute" },
		{ "precision best float;", "!m:1: Parse error at 'best': expected a precision qualifier" },
		{ "float 3x;", "!m:1: Syntax error near '3': Garbage at end of numeric literal" },
		{ "float if", "!m:1: Parse error at end of input: expected ';'" },
		{ "flot x;\nfloat y;", "float y;!m:1: Parse error at 'flot': expected a global declaration" },
		{ "float a;\n}\nfloat b;", "float a; float b;!m:2: Parse error at '}': expected a global declaration" },
		{ "void f() ]\nfloat b;", "!m:1: Parse error at ']': expected '{' or ';'" },
		{ "void f(float) {}", "!m:1: Parse error at ')': expected an identifier" },
		{ "struct S { float a; }\nS s;", "!m:2: Parse error at 'S': expected ';'" },
		{ "uniform B { float a; } b[;", "!m:1: Parse error at ';': expected an expression" },
	};
	check_cases(std::begin(cases), std::end(cases));
}

TEST(ParserTest, ErrorRecovery)
{
	// Recovery in a body works by statement, so the function is kept with the statements that were
	// good. A function whose closing brace never comes is dropped from the printout altogether,
	// even if its statements were good.
	const ParseCase cases[] = {
		// Two errors in one body, and the declarations after it are read.
		{ "void f()\n{\n\ta = ;\n\tb = 1;\n\tc = ;\n}\nfloat z;",
		  "void f() {(b = 1);} float z;!m:3: Parse error at ';': expected an expression\n"
		  "m:5: Parse error at ';': expected an expression" },
		// An error skips past a balanced pair of braces.
		{ "bad { x; { y; } } float z;", "float z;!m:1: Parse error at 'bad': expected a global declaration" },
		{ "void f() {\n\ta = 1;\n", "!m:3: Parse error at end of input: expected '}'" },
		{ "void f() { a", "!m:1: Parse error at end of input: expected an operator\nm:1: Parse error at end of input: expected '}'" },
		// An invalid character ends reading; what was gathered is reported.
		{ "float a;\nx = ;\n@ float b;", "float a;!m:2: Parse error at 'x': expected a global declaration\n"
		  "m:3: Syntax error near '@': Invalid character in source" },
		{ "void f() { @ }", "!m:1: Syntax error near '@': Invalid character in source" },
	};
	check_cases(std::begin(cases), std::end(cases));
}

// Past a hundred errors the parse ends with one more message saying so, wherever the errors are.
TEST(ParserTest, ErrorsAreBounded)
{
	auto lines = [](unsigned n, const char* line) {
		std::string text;
		for(unsigned i=0; i<n; ++i)
			text += line;
		return text;
	};
	// Each of these lines gives exactly one error, because reading resumes after the semicolon. So
	// error n of the global lines is on line n, and the tests can work out where the limit is hit.
	const char* global = "x = ;\n";
	const char* statement = "\ta = ;\n";
	struct Case
	{
		std::string text;
		unsigned messages;
		const char* last;
	};
	const Case cases[] = {
		{ lines(100, global), 100, "m:100: Parse error at 'x': expected a global declaration" },
		{ lines(101, global), 101, "m:101: Too many errors" },
		{ lines(100000, global), 101, "m:101: Too many errors" },
		{ "void f()\n{\n"+lines(100000, statement)+"}\n", 101, "m:103: Too many errors" },
	};
	for(const Case& c: cases)
	{
		std::string result = parse_text(c.text);
		// Nothing valid may be printed before the errors. The count below relies on this, since it
		// takes all the text to be messages.
		ASSERT_EQ(0U, result.find('!')) << result.substr(0, 200);
		// Messages are joined by line breaks with none after the last, so there is one more
		// message than there are breaks.
		EXPECT_EQ(c.messages, std::count(result.begin(), result.end(), '\n')+1);
		EXPECT_EQ(c.last, result.substr(result.rfind('\n')+1));
	}
}

// The text overload is held to the same size as a file.
TEST(ParserTest, SourceSizeIsBounded)
{
	// 1024*1024 is 1048576 bytes, and a text of exactly that size is still accepted. One byte more
	// is refused before any position exists, so that message names the source without a line.
	const std::size_t limit = 1024*1024;
	EXPECT_EQ("", parse_text(std::string(limit, ' ')));
	EXPECT_EQ("!m: Source larger than 1048576 bytes", parse_text(std::string(limit+1, ' ')));
}

// Hostile bytes: every message keeps its position, shows no raw byte, and the end of the text is named.
TEST(ParserTest, MessagesStayWholeAndPrintable)
{
	using namespace std::string_literals;
	// The texts are std::string because some hold a zero byte; the s suffix keeps what follows it,
	// where a plain literal would be cut short. A doubled backslash is different: it puts a
	// written escape in the source, which the parser decodes. So a raw zero byte is an invalid
	// character in the directive, while the written "\\000" gives an invalid source name. In both
	// cases source 2 stays without a name and is shown as <2>.
	const std::pair<std::string, std::string> cases[] = {
		{ "#pragma QOR source(2, \"a\0b\");\n#line 5 2\nx;\n"s,
		  "!m:1: Invalid character '\\000' in preprocessor directive\n<2>:5: Parse error at 'x': expected a global declaration" },
		{ "#pragma QOR source(2, \"a\\000b\");\n#line 5 2\nx;\n"s,
		  "!m:1: Invalid source name 'a\\000b'\n<2>:5: Parse error at 'x': expected a global declaration" },
		{ "#pragma QOR source(2, \"a\\nb\\033\")\n", "!m:1: Invalid source name 'a\\nb\\033'" },
		{ "float x", "!m:1: Parse error at end of input: expected ';'" },
		{ "float\0 x;"s, "!m:1: Parse error at '\\000': expected an identifier" },
		{ "\xff;", "!m:1: Parse error at '\\377': expected a global declaration" },
		{ "float \x01;", "!m:1: Parse error at '\\001': expected an identifier" },
		{ "#pragma QOR \x7f\n", "!m:1: Invalid character '\\177' in preprocessor directive" },
		{ "#line \xfe\n", "!m:1: Parse error at '\\376': expected a number" },
		{ "#pragma QOR source(2, \"b\xff\")\nfloat \"\\\"'\";", "!m:2: Parse error at '\"\\\"'\"': expected an identifier" },
		// A name that had to be escaped is no file's name: the text's own name stands beside it.
		{ "#pragma QOR source(2, \"b\x9b[2J\")\n#line 5 2\nx;\n", "!m[b\\233[2J]:5: Parse error at 'x': expected a global declaration" },
		{ "#pragma QOR source(1, \"\\351t\\351\")\n#line 3 1\nx;\n", "!m[\\351t\\351]:3: Parse error at 'x': expected a global declaration" },
	};
	for(const auto& c: cases)
		EXPECT_EQ(c.second, parse_text(c.first)) << c_escape(c.first, true);
}

TEST(ParserTest, StageSections)
{
	Module module;
	EXPECT_EQ("float a; | vertex: float b; | fragment: float c;",
		parse_text("float a;\n#pragma QOR stage(vertex)\nfloat b;\n#pragma QOR stage(fragment)\nfloat c;", &module));
	ASSERT_EQ(2U, module.stages.size());
	// The shared section is no stage, so the first stage has no previous one.
	EXPECT_EQ(nullptr, module.stages.front().previous);
	// The link is the address of the element in the module's own list, so stages must not move
	// once the next one points to them.
	EXPECT_EQ(&module.stages.front(), module.stages.back().previous);

	// Stages can only go forward: returning from fragment to vertex and repeating vertex are both
	// refused. A refused change inside a function leaves the function whole. The last two cases
	// belong together: a struct of the shared section is known in a stage, but one of the vertex
	// stage is not known in the fragment stage.
	const ParseCase cases[] = {
		{ "#pragma QOR stage(fragment)\n#pragma QOR stage(vertex)\n", " | fragment: !m:2: Stage 'vertex' not allowed here" },
		{ "#pragma QOR stage(vertex)\n#pragma QOR stage(vertex)\n", " | vertex: !m:2: Stage 'vertex' not allowed here" },
		{ "void f() {\n#pragma QOR stage(vertex)\n}", "void f() {}!m:2: Changing stage not allowed here" },
		{ "#pragma QOR stage(vertex)\nimport x;", " | vertex: !m:2: Imports are only allowed in the shared section" },
		// Types declared in one section are not seen by the next.
		{ "#pragma QOR stage(vertex)\nstruct S { float a; };\n#pragma QOR stage(fragment)\nS s;",
		  " | vertex: struct S {float a;}; | fragment: !m:4: Parse error at 'S': expected a global declaration" },
		{ "struct S { float a; };\n#pragma QOR stage(fragment)\nS s;", "struct S {float a;}; | fragment: S s;" },
	};
	check_cases(std::begin(cases), std::end(cases));
}

TEST(ParserTest, VersionSourceAndLineDirectives)
{
	Module module;
	EXPECT_EQ("float a; | vertex: float b; float c; float d;",
		parse_text("#version 330\nfloat a;\n#pragma QOR stage(vertex)\n#version 450\n"
			"#pragma QOR source(2, \"b.glsl\")\n#line 10 2\nfloat b;\n#line 20 3\nfloat c;\n#line 30 0\nfloat d;", &module));
	// Version 330 is split into major 3 and minor 30. The shared section and the stage each hold
	// their own version, so the 450 given in the stage must not change this one.
	EXPECT_EQ(3U, module.shared.required_features.glsl_version.major);
	EXPECT_EQ(30U, module.shared.required_features.glsl_version.minor);
	EXPECT_EQ(450U, module.stages.front().required_features.glsl_version.major*100U+module.stages.front().required_features.glsl_version.minor);
	EXPECT_EQ("m", module.source_map.get_name(1));
	EXPECT_EQ("b.glsl", module.source_map.get_name(2));

	const std::vector<std::pair<int, int>> expected = { { 1, 2 }, { 2, 10 }, { 3, 20 }, { 0, 30 } };
	std::vector<std::pair<int, int>> positions = { { module.shared.content.body.front()->source, module.shared.content.body.front()->line } };
	for(const auto& s: module.stages.front().content.body)
		positions.emplace_back(s->source, s->line);
	EXPECT_EQ(expected, positions);

	const ParseCase cases[] = {
		{ "#pragma QOR source(2, \"b.glsl\")\n#line 5 2\n@", "!b.glsl:5: Syntax error near '@': Invalid character in source" },
		{ "#line 7 4\n@", "!<4>:7: Syntax error near '@': Invalid character in source" },
		{ "#line 7 0\n@", "!<0>:7: Syntax error near '@': Invalid character in source" },
		{ "#line 7\n@", "!m:7: Syntax error near '@': Invalid character in source" },
		{ "#line 7\n\n\n@", "!m:9: Syntax error near '@': Invalid character in source" },
		{ "#line 7 0\n// a\n/* b\n*/\n\n@", "!<0>:11: Syntax error near '@': Invalid character in source" },
		{ "#pragma QOR source(0, \"a\")\nfloat x;", "float x;!m:1: Invalid source reference" },
		{ "#pragma QOR source(65537, \"a\")\nfloat x;", "float x;!m:1: Invalid source reference" },
		{ "float y;\n#line 1 65537\nfloat x;", "float y; float x;!m:2: Invalid source reference" },
		{ "#line 2147483640\nfloat x;", "float x;!m:1: Line number out of range" },
		{ "#version 3.30\nfloat x;\nfloat y;", "float x; float y;!m:1: conversion of '3.30' to integer (base-10)" },
		// A refused directive costs its own line alone: the declaration after it is read whole.
		{ "#define A\nfloat x;\n#if A\nfloat y;", "float x; float y;!m:1: Unsupported preprocessor directive 'define'\n"
		  "m:3: Unsupported preprocessor directive 'if'" },
		{ "import a;\n#define N 3\nuniform P\n{\n\tvec4 t;\n};", "import a; struct _uniform_P(P) {vec4 t;}; uniform _uniform_P uniform P;!m:2: Unsupported preprocessor directive 'define'" },
		{ "#undef N\nstruct S\n{\n\tfloat a;\n};\nvoid f()\n{\n#ifdef N\n\tf();\n}",
		  "struct S {float a;}; void f() {f();}!m:1: Unsupported preprocessor directive 'undef'\n"
		  "m:8: Unsupported preprocessor directive 'ifdef'" },
	};
	check_cases(std::begin(cases), std::end(cases));
}

// A line directive near the largest line number is refused exactly when the remaining text could count past it.
TEST(ParserTest, LineCounterCannotOverflow)
{
	// Counting its own line break, 10 characters follow the directive's number. Were each of them
	// a line break, counting from INT_MAX-10 would end exactly at INT_MAX, so this is the largest
	// start that is accepted.
	std::string text = format("#line %d\nfloat x;\n", INT_MAX-10);
	EXPECT_EQ("float x;", parse_text(text));
	// One higher is refused although the text has just two line breaks left: the limit goes by the
	// length of the remaining text, not by its actual lines. The declaration is read all the same.
	text = format("#line %d\nfloat x;\n", INT_MAX-9);
	EXPECT_EQ("float x;!m:1: Line number out of range", parse_text(text));
}

TEST(ParserTest, NodesAreStamped)
{
	Module module;
	// The printout is ignored here; the test looks at the nodes the call leaves in module.
	parse_text("\n\nfloat a = 1.0;\nvoid f()\n{\n\treturn;\n}", &module);
	const auto& body = module.shared.content.body;
	ASSERT_EQ(2U, body.size());
	// This is the source index parse_text gives to the parser, used as long as no line directive
	// changes it.
	EXPECT_EQ(1, body.front()->source);
	EXPECT_EQ(3, body.front()->line);
	auto func = dynamic_cast<const FunctionDeclaration*>(body.back().get());
	ASSERT_TRUE(func);
	// A function is stamped with the line where its header starts, not the one where its body
	// opens or ends.
	EXPECT_EQ(4, func->line);
	// A declaration with a body is its own definition, so code following this pointer needs no
	// special case for it.
	EXPECT_EQ(func, func->definition);
	EXPECT_EQ(6, func->body.body.front()->line);
	EXPECT_TRUE(func->body.use_braces);
	// The parse itself puts nothing in types for this source, even though the source uses float.
	EXPECT_TRUE(module.shared.types.empty());
}
