/*
 * Builds a fragment stage by hand, runs ConstantSpecializer over it with a map of values and
 * compares the GLSL printed afterwards. The one stage mixes constants that take their value, one
 * without a value, one of an unsuitable type and a plain variable.
 */
#include "gl/sl/transform/constant_specializer.h"
#include <gtest/gtest.h>
#include "gl/sl/syntax_utils.h"
#include "tests/gl/sl/transform/converter_fixture.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;
using namespace Qor::GL::SL::Tree;

namespace {

// Each constant gets the same id 3, as the values are keyed by name. The optional set qualifier
// shows that only constant_id leaves the layout, not the layout as a whole.
VariableDeclaration* spec_constant(Stage& stage, TypeDeclaration& type, const std::string& name, const std::string& init, bool with_set)
{
	VariableDeclaration* var = append(stage.content, variable(type, name));
	var->constant = true;
	var->layout = layout("constant_id", 3);
	if(with_set)
		add_layout_qualifier(var->layout, { "set", true, 1 });
	var->init_expression = lit(init, &type);
	return var;
}

} // namespace

TEST(ConstantSpecializerTest, ValuesReplaceInitializersAndIdsGo)
{
	Types types;
	Stage stage = make_stage(Stage::FRAGMENT);
	spec_constant(stage, types.bool_type, "use_fog", "false", false);
	spec_constant(stage, types.int_type, "count", "4", false);
	spec_constant(stage, types.bool_type, "untouched", "true", true);
	spec_constant(stage, types.float_type, "scale", "1.5", false);
	// The map has a value for n too, but without a constant_id it must come out unchanged.
	VariableDeclaration* plain = append(stage.content, variable(types.int_type, "n"));
	plain->layout = layout("location", 2);

	const std::map<std::string, int> values = { { "use_fog", 7 }, { "count", -3 }, { "scale", 2 }, { "n", 9 } };
	ConstantSpecializer().apply(stage, values);

	// A bool of 7 is true; a constant without a value keeps its initializer
	// and its other qualifiers; a float constant can't take an int value.
	EXPECT_EQ(body_text(stage),
		"const bool use_fog = true;\n"
		"const int count = -3;\n"
		"layout(set=1) const bool untouched = true;\n"
		"const float scale = 1.5;\n"
		"layout(location=2) int n;");
}
