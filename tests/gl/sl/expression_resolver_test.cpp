/*
 * Checks the type and implicit conversions given to a table of expressions against glslang's
 * intermediate tree. The test writes the expressions one to a line into two copies of the same
 * main function, resolves one with the project's own code and runs glslang on the other. Results
 * are then paired by line number, so both texts must keep the same layout. Rows where the dialect
 * differs carry their own expected type and are left blank in glslang's copy.
 */
#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <gtest/gtest.h>
#include "core/format.h"
#include "gl/sl/analysis/reflect.h"
#include "tests/gl/sl/resolved_source.h"

using namespace Qor;
using namespace Qor::GL::SL;

namespace {

// These are three lines of source, a number that first_line in the test counts on.
const char uniforms[] =
	"uniform bool b; uniform int i; uniform uint u; uniform float f;\n"
	"uniform vec2 v2; uniform vec3 v3; uniform vec4 v4; uniform ivec2 iv2; uniform ivec3 iv3; uniform uvec3 uv3; uniform bvec3 bv3;\n"
	"uniform mat2 m2; uniform mat3 m3; uniform mat4 m4; uniform mat2x3 m23; uniform mat3x2 m32;\n";
// Uniforms can't be assigned to, so the assignment rows work on these copies. They must stay on
// one line for the line count to hold.
const char locals[] = "float lf = f; int li = i; uint lu = u; vec3 lv3 = v3; ivec3 liv3 = iv3; uvec3 luv3 = uv3;\n";

struct TypingRow
{
	const char* expr;
	/** The dialect's own answer where it differs from GLSL ("" for no type);
	null where glslang's answer holds. */
	const char* part_type;
};

// Row n is compared with statement n of main and with line first_line+n of glslang's output, so an
// expression must not contain a newline.
const TypingRow typing_rows[] =
{
	{ "i + f", nullptr },
	{ "f + i", nullptr },
	{ "f + u", nullptr },
	{ "i + u", nullptr },
	{ "u + i", nullptr },
	{ "f - li", nullptr },
	{ "v3 * f", nullptr },
	{ "iv3 * f", nullptr },
	{ "f * iv3", nullptr },
	{ "v3 * i", nullptr },
	{ "m3 * v3", nullptr },
	{ "v3 * m3", nullptr },
	{ "v2 * m32", nullptr },
	{ "m23 * m32", nullptr },
	{ "m3 * m3", nullptr },
	{ "m3 * i", nullptr },
	{ "f < i", nullptr },
	{ "i == u", nullptr },
	{ "b && b", nullptr },
	{ "-iv3", nullptr },
	{ "!b", nullptr },
	{ "~u", nullptr },
	{ "iv3[1]", nullptr },
	{ "m3[2]", nullptr },
	{ "i % u", nullptr },
	{ "u & i", nullptr },
	{ "v3.xy", nullptr },
	{ "v4.x", nullptr },
	{ "v3.zyx * i", nullptr },
	{ "b ? i : f", nullptr },
	{ "b ? u : i", nullptr },
	{ "b ? v3 : iv3", nullptr },
	{ "vec4(i)", nullptr },
	{ "vec4(v2, i, f)", nullptr },
	{ "vec3(v4)", nullptr },
	{ "float(v3)", nullptr },
	{ "ivec3(i)", nullptr },
	{ "mat2(f, f, f, f)", nullptr },
	{ "mat2(v2, f, i)", nullptr },
	{ "mat3(m4)", nullptr },
	{ "mat2x2(f)", nullptr },
	{ "lf += i", nullptr },
	{ "lv3 *= f", nullptr },
	{ "lf = i", nullptr },
	{ "li %= i", nullptr },
	{ "li &= i", nullptr },
	{ "lu |= i", nullptr },
	{ "liv3 ^= i", nullptr },
	{ "liv3 %= iv3", nullptr },
	{ "luv3 &= uv3", nullptr },
	{ "liv3 >>= iv3", nullptr },
	{ "liv3 <<= i", "3-component vector of int" },
	{ "lu -= i", nullptr },
	{ "iv2 & iv2", nullptr },
	{ "i | iv3", nullptr },
	{ "uv3 ^ i", nullptr },
	{ "li &= u", "" },
	{ "li |= iv3", "" },
	{ "liv3 &= uv3", "" },
	{ "lf %= f", "" },
	// A shift has its left operand's type; a scalar count of a vector is widened.
	{ "iv2 << u", "2-component vector of int" },
	{ "i << u", nullptr },
	{ "u >> i", nullptr },
	{ "li <<= u", nullptr },
	{ "lu >>= i", nullptr },
	{ "iv3 >> uv3", nullptr },
	{ "luv3 <<= iv3", nullptr },
	{ "u >> iv3", "" },
	{ "v3 == f", "" }
};

/** The result type and the implicit conversions of one line of glslang's
intermediate tree. */
struct GlslangLine
{
	// Stays empty when glslang printed no matching top node for the line.
	std::string type;
	std::vector<std::string> conversions;
};

std::map<int, GlslangLine> read_glslang_tree(const std::string& text)
{
	std::string output = run_glslang("-i", text);

	std::map<int, GlslangLine> lines;
	static const std::regex node_line("^0:([0-9]+)( +)(.*)\\( temp (.*)\\)$");
	std::size_t start = 0;
	while(start<output.size())
	{
		std::size_t end = output.find('\n', start);
		// Without a final newline end is npos, and substr then stops at the end of the text.
		std::string line = output.substr(start, end-start);
		start = (end==std::string::npos ? output.size() : end+1);
		std::smatch m;
		if(!std::regex_match(line, m, node_line))
			continue;
		GlslangLine& l = lines[std::stoi(m[1])];
		// An indent of six spaces is a statement directly in main, whose type is that of the whole
		// expression. Deeper nodes count just when they are conversions; a conversion at the top
		// gives the type alone.
		bool top = (m[2].length()==6);
		if(top)
			l.type = m[4];
		else if(m[3].str().compare(0, 8, "Convert ")==0)
			l.conversions.push_back(m[3].str()+"( temp "+m[4].str()+")");
	}
	return lines;
}

/** The implicit conversions the resolvers inserted, written as glslang does. */
std::vector<std::string> get_conversions(Expression& expr)
{
	std::vector<std::string> conversions;
	for(FunctionCall* call: find_nodes<FunctionCall>(expr, false))
		if(call->source==0 && call->constructor && call->arguments.size()==1)
		{
			// The casts give null for types that aren't basic, and such calls are passed over, as
			// are conversions from a matrix.
			auto* from = dynamic_cast<BasicTypeDeclaration*>(call->arguments[0]->type);
			auto* to = dynamic_cast<BasicTypeDeclaration*>(call->type);
			if(from && to && from->kind!=BasicTypeDeclaration::MATRIX)
				conversions.push_back(format("Convert %s to %s ( temp %s)",
					glslang_type_text(get_element_type(*from)), glslang_type_text(get_element_type(*to)), glslang_type_text(to)));
		}
	// Sorted because the two trees may be walked in different orders. Duplicates stay, so the
	// number of conversions is compared too.
	std::sort(conversions.begin(), conversions.end());
	return conversions;
}

}

TEST(ExpressionResolver, TypesAndConversionsAgreeWithGlslang)
{
	std::string body;
	std::string glslang_body;
	for(const TypingRow& row: typing_rows)
	{
		body += format("\t(%s);\n", row.expr);
		// A blank line stands in for a row that has its own answer, which keeps the rows after it
		// on the same line numbers.
		glslang_body += (row.part_type ? "\n" : format("\t(%s);\n", row.expr));
	}
	std::string source = format("%s#pragma QOR stage(fragment)\nvoid main()\n{\n%s%s}\n", uniforms, locals, body);
	ResolvedSource src(source);
	std::vector<Expression*> exprs = src.get_main_expressions(Stage::FRAGMENT);
	// Must stop the test on a mismatch, since the loop below uses one index for both lists.
	ASSERT_EQ(std::size(typing_rows), exprs.size());

	// The version (or stage pragma), three lines of uniforms, "void main", "{"
	// and the locals come first.
	const int first_line = 8;
	std::map<int, GlslangLine> oracle = read_glslang_tree(format("#version 450\n%svoid main()\n{\n%s%s}\n", uniforms, locals, glslang_body));
	ASSERT_FALSE(oracle.empty()) << "glslangValidator gave no intermediate tree";

	for(std::size_t n=0; n<exprs.size(); ++n)
	{
		const TypingRow& row = typing_rows[n];
		SCOPED_TRACE(row.expr);
		std::string type = glslang_type_text(exprs[n]->type);
		// Tests for null and not for an empty string: "" is an answer too, and expects the
		// expression to have no type.
		if(row.part_type)
		{
			EXPECT_EQ(row.part_type, type);
			continue;
		}
		// A line missing from the map gets an empty entry here, so the row fails on its type
		// instead of stopping the loop.
		const GlslangLine& expected = oracle[first_line+n];
		EXPECT_EQ(expected.type, type);
		// glslang writes a conversion constructor as the conversion itself.
		std::vector<std::string> expected_conversions = expected.conversions;
		std::sort(expected_conversions.begin(), expected_conversions.end());
		EXPECT_EQ(expected_conversions, get_conversions(*exprs[n]));
	}
	EXPECT_TRUE(src.is_fixpoint(Stage::FRAGMENT));
}
