// Values reach their uses through the expression inliner; what may change a
// value in between keeps the variable.
#include <string>
#include <gtest/gtest.h>
#include "tests/gl/sl/glslang.h"
#include "tests/gl/sl/transform/program_glsl.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

const char* const prologue =
	"uniform float a;\n"
	"uniform float b;\n"
	"uniform int n;\n"
	"out vec4 frag_color;\n"
	"void modify(inout float v) { v += 1.0; }\n"
	"void set(out float v) { v = 3.0; }\n"
	"float g;\n"
	"void bump_g(float v) { g += v; }\n"
	"void bump_g_twice() { bump_g(1.0); bump_g(2.0); }\n";

std::string compile_main(const std::string& body)
{
	return compile_fragment(std::string(prologue)+"void main()\n{\n"+body+"}\n");
}

} // namespace

TEST(ExpressionInlinerTest, BuiltinConstantReachesProgramGlsl)
{
	const std::string glsl = compile_fragment(
		"uniform float angle;\n"
		"out vec4 frag_color;\n"
		"void main() { frag_color = vec4(sin(angle*PI), angle/(2.0*PI), 0.0, 1.0); }\n");
	EXPECT_EQ(std::string::npos, glsl.find("PI")) << glsl;
	GlslangResult result = run_glslang({ { ".frag", glsl } });
	EXPECT_EQ(0, result.status) << result.log << glsl;
}

TEST(ExpressionInlinerTest, CopiesOnlyWhatCannotChange)
{
	// Each body writes its result with frag_color = vec4(y); y is read once,
	// so it is copied into that line, and the output must show (or not
	// show) the text, spaces removed.
	const struct
	{
		const char* body;
		const char* expected;
		bool found;
	} cases[] =
	{
		{ "float t = a+b;\nfloat y = t;\n", "frag_color=vec4(a+b);", true },
		{ "float t = a+b;\nfloat y = t*t;\n", "frag_color=vec4(t*t);", true },
		{ "float t = 2.0;\nfloat y = t*t;\n", "frag_color=vec4(4.0);", true },
		{ "float t = a+b;\nfloat y = 0.0;\nfor(int i=0; i<n; ++i) { y += t; }\n", "y+=t;", true },
		{ "float t = 2.0;\nfloat y = 0.0;\nfor(int i=0; i<n; ++i) { y += t; }\n", "y+=2.0;", true },
		{ "float y = 0.0;\nfor(int i=0; i<n; ++i) { y += float(i); }\n", "y+=float(i);", true },
		{ "float x = 1.0;\nif(a<b) { x = 2.0; }\nfloat y = x;\n", "frag_color=vec4(x);", true },
		// Assigned in both branches, the value from before the if is read only once.
		{ "float t = a*b;\nfloat y = t;\nif(a<b) { t = 1.0; } else { t = 2.0; }\ny += t;\n", "y=a*b;", true },
		{ "vec2 w = vec2(a, b);\nvec2 v = w;\nv.x = 0.0;\nvec2 u = v;\nfloat y = u.y;\n", "frag_color=vec4(vec2(a,b).y);", true },
		{ "float x = a;\nx += 1.0;\nfloat y = x;\n", "frag_color=vec4(x);", true },
		{ "float v = 1.0;\nmodify(v);\nfloat y = v;\n", "frag_color=vec4(v);", true },
		{ "float v = 1.0;\nset(v);\nfloat y = v;\n", "frag_color=vec4(v);", true },
		{ "int k = 0;\nk++;\nfloat y = float(k);\n", "frag_color=vec4(float(k));", true },
		{ "float t = a;\nfloat s = t+b;\nt = 5.0;\nfloat y = s;\n", "frag_color=vec4(a+b);", true },
		{ "float x = 1.0;\nfloat y = 0.0;\nfor(int i=0; i<n; ++i) { y += x; x = 2.0; }\n", "y+=x;", true },
		// The value computed in the round is read again on the next one: it stays.
		{ "float x = a;\nfloat y = 0.0;\nfor(int i=0; i<n; ++i) { y += x; x = a*b; y += x; }\n", "y+=a*b;", false },
		// A loop's increment runs only after a round, which may not happen.
		{ "float x = a;\nfor(int i=0; i<n; x = b) { i++; }\nfloat y = x;\n", "frag_color=vec4(x);", true },
		{ "float x = a;\nfor(int i=0; i<n; x = float(i)) { i++; }\nfloat y = x;\n", "frag_color=vec4(x);", true },
		{ "float x = a+b;\nfloat z = x;\nfor(int i=0; i<n; ++i) { x = 2.0; }\nfloat y = x+z;\n", "x=a+b;", true },
		// The increment sees the loop's counter but not the body's locals.
		{ "float x = a;\nfor(int i=0; i<n; i += int(x)) { float t = a+b; g = t; x = t; }\nfloat y = g;\n", "i+=int(x)", true },
		{ "int k = n;\nfor(int i=0; i<n; i += k) { k = i; }\nfloat y = float(k);\n", "i+=i", true },
		{ "float y = a;\n", "frag_color=vec4(a);", true },
		{ "float before = g;\nbump_g(a);\nfloat y = g-before;\n", "frag_color=vec4(g-before);", true },
		{ "float before = g;\nbump_g_twice();\nfloat y = g-before;\n", "frag_color=vec4(g-before);", true }
	};
	for(const auto& c: cases)
	{
		SCOPED_TRACE(c.body);
		const std::string glsl = compile_main(std::string(c.body)+"frag_color = vec4(y);\n");
		EXPECT_EQ(c.found, squeeze(glsl).find(c.expected)!=std::string::npos) << glsl;
		GlslangResult result = run_glslang({ { ".frag", glsl } });
		EXPECT_EQ(0, result.status) << result.log << glsl;
	}
}
