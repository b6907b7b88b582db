/*
 * Builds small GLSL trees by hand, runs the precision converter on them and checks what it added
 * or left alone. The first test compares the formatted text of a whole stage, so the place of each
 * precision statement counts as well as its value. The second links two stages and reads the
 * precision fields of the declarations directly.
 */
#include "gl/sl/transform/precision_converter.h"
#include <gtest/gtest.h>
#include "tests/gl/sl/transform/converter_fixture.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;
using namespace Qor::GL::SL::Tree;

namespace {

// The order of the declarations matters: a default statement is expected right before the first
// declaration that needs it, so sampler2D comes before float, and int comes last.
Stage precision_stage(Types& types, Stage::Type type, GraphicsApi api, bool float_default)
{
	Stage stage = make_stage(type, api);
	// Built-in declarations are never written and need no precision.
	append(stage.content, variable(types.sampler3D, "builtin_tex", "uniform", -1));
	append(stage.content, variable(types.bool_type, "flag", "uniform"));
	if(float_default)
	{
		NodePtr<Precision> precision(new Precision);
		precision->precision = "highp";
		precision->type = "float";
		append(stage.content, std::move(precision));
	}
	// No precision statement for sampler2D is ever put in the tree, so the lowp one in the ES rows
	// has to come from the converter.
	append(stage.content, variable(types.sampler2D, "tex", "uniform"));
	append(stage.content, variable(types.vec4, "color", "uniform"))->precision = "mediump";
	append(stage.content, variable(types.float_type, "scale"));
	FunctionDeclaration* main = append(stage.content, function(types.void_type, "main"));
	// The unsigned vector sits inside the body, yet its int default is expected before main, at
	// the top level.
	append(main->body, variable(types.uvec2, "n"));
	return stage;
}

} // namespace

// With float_default set, the highp statement already covers float, so no mediump one may follow
// it. The desktop row expects that statement and the mediump qualifier on color to be gone.
TEST(PrecisionConverterTest, DefaultsForEsAndNoneElsewhere)
{
	struct Row
	{
		Stage::Type type;
		GraphicsApi api;
		bool float_default;
		const char* expected;
	};
	const Row rows[] =
	{
		{ Stage::FRAGMENT, OPENGL_ES, false,
			"\nuniform bool flag;\nprecision lowp sampler2D;\nuniform sampler2D tex;\nprecision mediump float;\nuniform mediump vec4 color;\n"
			"float scale;\nprecision mediump int;\nvoid main()\n{\n  uvec2 n;\n}" },
		{ Stage::VERTEX, OPENGL_ES, false,
			"\nuniform bool flag;\nprecision lowp sampler2D;\nuniform sampler2D tex;\nprecision highp float;\nuniform mediump vec4 color;\n"
			"float scale;\nprecision highp int;\nvoid main()\n{\n  uvec2 n;\n}" },
		{ Stage::FRAGMENT, OPENGL_ES, true,
			"\nuniform bool flag;\nprecision highp float;\nprecision lowp sampler2D;\nuniform sampler2D tex;\nuniform mediump vec4 color;\n"
			"float scale;\nprecision mediump int;\nvoid main()\n{\n  uvec2 n;\n}" },
		{ Stage::FRAGMENT, OPENGL, true,
			"\nuniform bool flag;\nuniform sampler2D tex;\nuniform vec4 color;\nfloat scale;\nvoid main()\n{\n  uvec2 n;\n}" }
	};
	for(const Row& row: rows)
	{
		Types types;
		Stage stage = precision_stage(types, row.type, row.api, row.float_default);
		PrecisionConverter().apply(stage);
		EXPECT_EQ(Formatter().apply(stage), row.expected);
	}
}

/* Uniforms must have one precision in every stage that declares them; the
fragment stage's mediump default would differ from the vertex stage's. */
TEST(PrecisionConverterTest, SharedUniformsKeepTheEarlierStagesPrecision)
{
	Types types;
	Stage vertex = make_stage(Stage::VERTEX, OPENGL_ES);
	append(vertex.content, variable(types.vec4, "tint", "uniform"));
	Stage fragment = make_stage(Stage::FRAGMENT, OPENGL_ES);
	// This is the only link between the two stages here; the fragment stage can reach the vertex
	// stage's tint through it.
	fragment.previous = &vertex;
	VariableDeclaration* shared = append(fragment.content, variable(types.vec4, "tint", "uniform"));
	VariableDeclaration* own = append(fragment.content, variable(types.vec4, "glow", "uniform"));
	VariableDeclaration* chosen = append(fragment.content, variable(types.vec4, "fade", "uniform"));
	chosen->precision = "lowp";
	PrecisionConverter().apply(vertex);
	PrecisionConverter().apply(fragment);
	EXPECT_EQ("highp", shared->precision);
	// A uniform that no earlier stage declares keeps an empty precision and relies on the stage's
	// default.
	EXPECT_EQ("", own->precision);
	EXPECT_EQ("lowp", chosen->precision);
}
