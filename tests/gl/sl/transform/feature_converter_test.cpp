/*
 * Runs the structural feature converter and the qualifier converter over small syntax trees built
 * by hand, and checks how each fits a stage to a target API and GLSL version. A test makes a
 * stage, appends declarations and statements to it, keeps the pointers that append returns, and
 * passes the stage with a set of target features to apply, which changes the stage in place. The
 * results are then read from the stage: its printed text, its error text, and the version and
 * extensions it now requires. Since nothing is parsed, a tree may name things that are declared
 * nowhere. Most tests walk a table of rows and build a fresh stage for each row, so that no
 * requirement or error carries over.
 */
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/format.h"
#include "gl/sl/transform/qualifier_converter.h"
#include "gl/sl/transform/structural_feature_converter.h"
#include "tests/gl/sl/transform/converter_fixture.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;
using namespace Qor::GL::SL::Tree;
using Qor::format;

namespace {

// Holds the types and one function declaration that the calls in a test point to. The declaration
// carries no name of its own here; the name under test is given to the call, so one declaration
// serves every row.
struct Builtins
{
	Types types;
	FunctionDeclaration function;

	// Source -1 is what makes the converter take a call to this declaration for a built-in one; a
	// call to a function declared in the shader is passed over, as the end of
	// BuiltinCallsFitTheTarget checks.
	Builtins() { function.source = -1; }
};

} // namespace

// A stage that states no version gets the oldest one of its API, and one that already states a
// version keeps it.
TEST(StructuralFeatureConverterTest, RequiredVersionIsCompleted)
{
	struct Row
	{
		GraphicsApi api;
		Version before;
		Version after;
	};
	const Row rows[] =
	{
		{ OPENGL, Version(), Version(1, 10) },
		{ OPENGL_ES, Version(), Version(1, 0) },
		{ OPENGL, Version(3, 30), Version(3, 30) },
		{ OPENGL_ES, Version(3, 0), Version(3, 0) }
	};
	for(const Row& row: rows)
	{
		Stage stage = make_stage(Stage::VERTEX, row.api, row.before);
		// The target is 4.60 in each row, so a result of 1.10 or 1.00 shows that the gap is filled
		// from the API's lowest version and not from the target.
		StructuralFeatureConverter().apply(stage, target(row.api, Version(4, 60)));
		EXPECT_TRUE(stage.required_features.glsl_version==row.after);
		EXPECT_EQ(error_text(stage), "");
	}
}

// A stage type is accepted from the version that introduced it, and then raises the stage's
// required version to that one. A geometry stage on OpenGL 1.40 gives an error and stays at 1.10;
// on 1.50 it gives none and requires 1.50.
TEST(StructuralFeatureConverterTest, StagesTheTargetLacksAreRefused)
{
	struct Row
	{
		GraphicsApi api;
		Version target_version;
		Stage::Type type;
		const char* errors;
		// A refused stage still ends with its API's lowest version: the failed requirement isn't
		// recorded.
		Version required;
	};
	const Row rows[] =
	{
		{ OPENGL, Version(1, 40), Stage::GEOMETRY, "Stage geometry is not supported\n", Version(1, 10) },
		{ OPENGL, Version(1, 50), Stage::GEOMETRY, "", Version(1, 50) },
		{ OPENGL, Version(3, 30), Stage::TESS_CONTROL, "Stage tess_control is not supported\n", Version(1, 10) },
		{ OPENGL, Version(4, 0), Stage::TESS_EVAL, "", Version(4, 0) },
		{ OPENGL, Version(4, 20), Stage::COMPUTE, "Stage compute is not supported\n", Version(1, 10) },
		{ OPENGL_ES, Version(3, 10), Stage::COMPUTE, "", Version(3, 10) },
		{ OPENGL_ES, Version(3, 10), Stage::GEOMETRY, "Stage geometry is not supported\n", Version(1, 0) },
		{ OPENGL_ES, Version(1, 0), Stage::VERTEX, "", Version(1, 0) },
		{ OPENGL, Version(1, 10), Stage::FRAGMENT, "", Version(1, 10) }
	};
	for(const Row& row: rows)
	{
		Stage stage = make_stage(row.type, row.api);
		StructuralFeatureConverter().apply(stage, target(row.api, row.target_version));
		EXPECT_EQ(error_text(stage), row.errors);
		EXPECT_TRUE(stage.required_features.glsl_version==row.required) << Stage::get_stage_name(row.type);
	}
}

// GLSL before 1.30 has no user-declared fragment outputs, so the declaration has to go and its
// uses must name gl_FragColor instead. From 1.30 on both stay, and the stage requires 1.30.
TEST(StructuralFeatureConverterTest, FragmentOutputBecomesFragColor)
{
	Types types;
	for(Version version: { Version(1, 20), Version(1, 30) })
	{
		Stage stage = make_stage(Stage::FRAGMENT);
		VariableDeclaration* color = append(stage.content, variable(types.vec4, "color", "out", 1, 1));
		// The value c has no declaration, so it must come through unchanged while the output on
		// the left is renamed.
		append(stage.content, statement(assign("=", ref("color", color), ref("c")), 1, 2));
		StructuralFeatureConverter().apply(stage, target(OPENGL, version));

		bool old = (version<Version(1, 30));
		EXPECT_EQ(body_text(stage), old ? "#line 1 1\ngl_FragColor = c;" : "#line 0 1\nout vec4 color;\ncolor = c;");
		EXPECT_TRUE(stage.required_features.glsl_version==(old ? Version(1, 10) : Version(1, 30)));
		auto* assignment = static_cast<Assignment*>(find<ExpressionStatement>(stage.content)->expression.get());
		// The reference must let go of the removed declaration as well as change its name; a
		// pointer left behind would lead to a node that is no longer in the stage.
		EXPECT_EQ(assignment->target.declaration, (old ? nullptr : color));
	}
}

// Where the target lacks the generic texture functions, the old name is put together from the
// sampler's type and the rest of the new name: textureProj on a sampler3D becomes texture3DProj.
// The stage type matters too, since the old Lod functions belong to vertex stages: textureLod is
// renamed there but reported in a fragment stage. A call that is reported keeps its text.
TEST(StructuralFeatureConverterTest, BuiltinCallsFitTheTarget)
{
	struct Row
	{
		GraphicsApi api;
		Version target_version;
		Stage::Type type;
		const char* function;
		// A pointer to member lets a static row choose a type from the Types object that each
		// round creates anew. Null makes the first argument an int, which is how the two abs rows
		// differ: the int one needs 1.30, the other passes at 1.20.
		ImageTypeDeclaration Types::*image;
		bool texture_array_extension;
		const char* expected;
		const char* errors;
		// For a reported call this is the API's lowest version, not the one named in the error:
		// textureSize on 1.20 reports 1.30 but leaves the stage at 1.10.
		Version required;
	};
	const Row rows[] =
	{
		{ OPENGL, Version(1, 20), Stage::FRAGMENT, "texture", &Types::sampler2D, false, "texture2D(s, p);", "", Version(1, 10) },
		{ OPENGL, Version(1, 30), Stage::FRAGMENT, "texture", &Types::sampler2D, false, "texture(s, p);", "", Version(1, 30) },
		{ OPENGL, Version(1, 20), Stage::VERTEX, "textureLod", &Types::samplerCube, false, "textureCubeLod(s, p);", "", Version(1, 10) },
		{ OPENGL, Version(1, 20), Stage::FRAGMENT, "textureProj", &Types::sampler3D, false, "texture3DProj(s, p);", "", Version(1, 10) },
		// The old shadow functions return a vector.
		{ OPENGL, Version(1, 20), Stage::FRAGMENT, "texture", &Types::sampler2DShadow, false, "shadow2D(s, p).x;", "", Version(1, 10) },
		{ OPENGL, Version(1, 20), Stage::FRAGMENT, "textureProj", &Types::sampler2DShadow, false, "shadow2DProj(s, p).x;", "", Version(1, 10) },
		{ OPENGL, Version(1, 20), Stage::FRAGMENT, "texture", &Types::sampler2DArray, true, "texture2DArray(s, p);", "", Version(1, 10) },
		{ OPENGL, Version(1, 20), Stage::FRAGMENT, "texture", &Types::sampler2DArray, false, "texture2DArray(s, p);", "sampler2DArray requires GLSL 1.30\n", Version(1, 10) },
		{ OPENGL_ES, Version(1, 0), Stage::FRAGMENT, "texture", &Types::samplerCube, false, "textureCube(s, p);", "", Version(1, 0) },
		// What the target cannot express is reported, never passed on.
		{ OPENGL, Version(1, 20), Stage::FRAGMENT, "textureLod", &Types::sampler2D, false, "textureLod(s, p);", "textureLod requires GLSL 1.30\n", Version(1, 10) },
		{ OPENGL_ES, Version(1, 0), Stage::FRAGMENT, "textureLod", &Types::sampler2D, false, "textureLod(s, p);", "textureLod requires GLSL 3.00\n", Version(1, 0) },
		{ OPENGL, Version(1, 20), Stage::VERTEX, "textureGrad", &Types::sampler2D, false, "textureGrad(s, p);", "textureGrad requires GLSL 1.30\n", Version(1, 10) },
		{ OPENGL, Version(1, 20), Stage::VERTEX, "textureSize", &Types::sampler2D, false, "textureSize(s, p);", "textureSize requires GLSL 1.30\n", Version(1, 10) },
		{ OPENGL, Version(1, 30), Stage::VERTEX, "textureSize", &Types::sampler2D, false, "textureSize(s, p);", "", Version(1, 30) },
		{ OPENGL_ES, Version(3, 0), Stage::VERTEX, "textureSize", &Types::sampler2D, false, "textureSize(s, p);", "", Version(3, 0) },
		{ OPENGL, Version(4, 10), Stage::FRAGMENT, "textureQueryLevels", &Types::sampler2D, false, "textureQueryLevels(s, p);", "textureQueryLevels requires GLSL 4.30\n", Version(1, 10) },
		{ OPENGL, Version(4, 60), Stage::FRAGMENT, "textureQueryLevels", &Types::sampler2D, false, "textureQueryLevels(s, p);", "", Version(4, 30) },
		{ OPENGL_ES, Version(3, 20), Stage::FRAGMENT, "textureQueryLod", &Types::sampler2D, false, "textureQueryLod(s, p);", "textureQueryLod is not supported by GLSL ES\n", Version(1, 0) },
		{ OPENGL, Version(3, 30), Stage::FRAGMENT, "bitfieldExtract", nullptr, false, "bitfieldExtract(s, p);", "bitfieldExtract requires GLSL 4.00\n", Version(1, 10) },
		{ OPENGL_ES, Version(3, 10), Stage::FRAGMENT, "bitfieldExtract", nullptr, false, "bitfieldExtract(s, p);", "", Version(3, 10) },
		{ OPENGL, Version(1, 20), Stage::FRAGMENT, "texelFetch", &Types::sampler2D, false, "texelFetch(s, p);", "texelFetch requires GLSL 1.30\n", Version(1, 10) },
		// Functions newer than the oldest version raise the stage's version.
		{ OPENGL, Version(1, 20), Stage::FRAGMENT, "outerProduct", nullptr, false, "outerProduct(s, p);", "", Version(1, 20) },
		{ OPENGL, Version(4, 60), Stage::FRAGMENT, "dFdxFine", nullptr, false, "dFdxFine(s, p);", "", Version(4, 50) },
		{ OPENGL_ES, Version(3, 20), Stage::FRAGMENT, "dFdxFine", nullptr, false, "dFdxFine(s, p);", "dFdxFine is not supported by GLSL ES\n", Version(1, 0) },
		{ OPENGL_ES, Version(1, 0), Stage::FRAGMENT, "dFdx", nullptr, false, "dFdx(s, p);", "dFdx requires GLSL 3.00\n", Version(1, 0) },
		{ OPENGL, Version(1, 10), Stage::FRAGMENT, "dFdx", nullptr, false, "dFdx(s, p);", "", Version(1, 10) },
		// The integer overloads came later than the floating-point ones.
		{ OPENGL, Version(1, 20), Stage::FRAGMENT, "abs", nullptr, false, "abs(s, p);", "abs requires GLSL 1.30\n", Version(1, 10) },
		{ OPENGL, Version(1, 20), Stage::FRAGMENT, "abs", &Types::sampler2D, false, "abs(s, p);", "", Version(1, 10) }
	};
	for(const Row& row: rows)
	{
		Builtins builtins;
		Stage stage = make_stage(row.type, row.api);
		// The cast gives both arms a common base type and keeps the result an lvalue, so the
		// reference binds to the object in builtins and not to a temporary.
		TypeDeclaration& sampler_type = (row.image ? static_cast<TypeDeclaration&>(builtins.types.*row.image) : builtins.types.int_type);
		VariableDeclaration* s = append(stage.content, variable(sampler_type, "s", "uniform"));
		// The arguments must have types as well as names, because the sampler's type decides the
		// old function name and an integer argument decides which overload is meant.
		append(stage.content, statement(call(row.function, &builtins.function, &builtins.types.vec4,
			ref("s", s), ref("p", nullptr, &builtins.types.vec2))));

		Features features = target(row.api, row.target_version);
		// The extension is set apart from the version, so that sampler2DArray can be tried on 1.20
		// both with it, where the call is renamed without an error, and without it.
		features.ext_texture_array = row.texture_array_extension;
		StructuralFeatureConverter().apply(stage, features);
		EXPECT_EQ(last_line(stage), row.expected);
		EXPECT_EQ(error_text(stage), row.errors) << row.function;
		EXPECT_TRUE(stage.required_features.glsl_version==row.required) << row.function;
		// The one row that offers the extension also needs it, so what is offered and what is
		// required must agree in every row.
		EXPECT_EQ(stage.required_features.ext_texture_array, row.texture_array_extension);
	}

	// Only built-in functions are examined.
	Builtins builtins;
	Stage stage = make_stage(Stage::FRAGMENT);
	// The name begins like a built-in texture function, but the declaration isn't marked as
	// built-in. On a 1.20 target a check by name alone could rewrite or report the call.
	NodePtr<FunctionDeclaration> own = function(builtins.types.vec4, "textureFetch", true, 1, 1);
	VariableDeclaration* s = append(stage.content, variable(builtins.types.sampler2D, "s", "uniform"));
	append(stage.content, statement(call("textureFetch", own.get(), &builtins.types.vec4, ref("s", s))));
	StructuralFeatureConverter().apply(stage, target(OPENGL, Version(1, 20)));
	EXPECT_EQ(last_line(stage), "textureFetch(s);");
}

// A type is checked where a variable is declared with it. The error tells apart types that a later
// version has, for which it gives that version, and types that GLSL ES lacks altogether, such as
// sampler1D.
TEST(StructuralFeatureConverterTest, TypesTheTargetLacksAreReported)
{
	struct Row
	{
		GraphicsApi api;
		Version target_version;
		const char* type;
		const char* errors;
		Version required;
	};
	// A vector is judged by its element type, so uvec2 is reported as uint and requires the 1.30
	// that uint came with.
	const Row rows[] =
	{
		{ OPENGL, Version(1, 20), "uvec2", "uint requires GLSL 1.30\n", Version(1, 10) },
		{ OPENGL, Version(3, 30), "uvec2", "", Version(1, 30) },
		{ OPENGL_ES, Version(1, 0), "uint", "uint requires GLSL 3.00\n", Version(1, 0) },
		{ OPENGL_ES, Version(3, 20), "sampler1D", "sampler1D is not supported by GLSL ES\n", Version(1, 0) },
		{ OPENGL, Version(1, 10), "sampler1D", "", Version(1, 10) },
		{ OPENGL, Version(4, 10), "image2D", "image2D requires GLSL 4.20\n", Version(1, 10) },
		{ OPENGL_ES, Version(3, 10), "image2D", "", Version(3, 10) },
		{ OPENGL_ES, Version(1, 0), "sampler3D", "sampler3D requires GLSL 3.00\n", Version(1, 0) },
		{ OPENGL_ES, Version(1, 0), "sampler2DShadow", "sampler2DShadow requires GLSL 3.00\n", Version(1, 0) },
		{ OPENGL, Version(1, 10), "sampler2DShadow", "", Version(1, 10) },
		{ OPENGL, Version(1, 10), "mat4", "", Version(1, 10) }
	};
	for(const Row& row: rows)
	{
		Types types;
		TypeDeclaration& type = types.get(row.type);
		Stage stage = make_stage(Stage::FRAGMENT, row.api);
		VariableDeclaration* v = append(stage.content, variable(type, "v", "uniform", 1, 1));
		// An expression of the type reports nothing further.
		append(stage.content, statement(ref("v", v), 1, 2));
		StructuralFeatureConverter().apply(stage, target(row.api, row.target_version));
		EXPECT_EQ(error_text(stage), row.errors) << type.name;
		EXPECT_TRUE(stage.required_features.glsl_version==row.required) << type.name;
	}
}

namespace {

/** A uniform block of one float member "k" and a use of the member. */
struct BlockStage
{
	// Declared before the stage so that it is destroyed after it: the nodes in the stage are built
	// on these type declarations.
	Types types;
	Stage stage;
	// Plain pointers to nodes that the stage owns. Flattening takes the block out of the stage, so
	// they may be used after apply only in tests where the block stays.
	StructDeclaration* block = nullptr;
	VariableDeclaration* instance = nullptr;

	// The instance name decides the kind of block. "uniform Params", with a space that no GLSL
	// identifier can have, stands for a block without an instance name; "params" is a named
	// instance. The qualifier, if given, becomes a layout qualifier without a value.
	BlockStage(const std::string& instance_name, const char* qualifier = nullptr):
		stage(make_stage(Stage::VERTEX))
	{
		append(stage.content, variable(types.float_type, "before"));
		NodePtr<StructDeclaration> strct(new StructDeclaration);
		// The struct's own name differs from the name of the block. Printed text and the table of
		// block bindings use block_name, "Params".
		strct->name = "_uniform_Params";
		strct->block_name = "Params";
		append(strct->members, variable(types.float_type, "k"));
		// A second member shows that flattening keeps the members in order, and gives the nested
		// access something to go through.
		append(strct->members, variable(types.vec2, "offset"));
		block = append(stage.content, std::move(strct));
		NodePtr<VariableDeclaration> var = variable(*block, instance_name, "uniform");
		var->block_declaration = block;
		if(qualifier)
			var->layout = layout(qualifier);
		// The move leaves var empty, so the node is reached through the returned pointer from here
		// on.
		instance = append(stage.content, std::move(var));
		// Struct and variable point at each other. This half of the link has to wait until the
		// variable is in the stage and its final pointer is known.
		block->block_declaration = instance;
		// The access goes through the instance even when the block is anonymous. The printer
		// leaves the instance out for a block that is kept, while flattening has to take it out of
		// the tree.
		append(stage.content, statement(assign("=", ref("x"), member(ref(instance_name, instance, block), "k"))));
	}
};

} // namespace

// Without uniform buffer support an anonymous block can become plain uniforms, since its members
// are already used by their bare names. A named instance can't be treated that way and is
// reported.
TEST(StructuralFeatureConverterTest, InterfaceBlocksAreFlattenedOrReported)
{
	// Version 1.40 alone doesn't keep the block: what counts here is the arb_uniform_buffer_object
	// flag, which the plain target leaves unset.
	BlockStage anonymous("uniform Params");
	StructuralFeatureConverter().apply(anonymous.stage, target(OPENGL, Version(1, 40)));
	EXPECT_EQ(error_text(anonymous.stage), "");
	// The new uniforms stand where the block stood, after "before" and ahead of the statement that
	// uses k.
	EXPECT_EQ(body_text(anonymous.stage), "float before;\nuniform float k;\nuniform vec2 offset;\nx = k;");
	EXPECT_TRUE(anonymous.stage.interface_blocks.empty());

	// Only the access that names the block goes; a member of a struct member stays.
	BlockStage nested("uniform Params");
	// The tree for "offset.first" has two member accesses, and the inner one goes through the
	// block. Removing the outer one as well would lose the member of the member. The name "first"
	// is free to choose, as nothing resolves it.
	append(nested.stage.content, statement(assign("=", ref("y"), member(member(ref("uniform Params", nested.instance, nested.block), "offset"), "first"))));
	StructuralFeatureConverter().apply(nested.stage, target(OPENGL, Version(1, 40)));
	EXPECT_EQ(last_line(nested.stage), "y = offset.first;");

	Features with_ubo = target(OPENGL, Version(1, 40));
	with_ubo.arb_uniform_buffer_object = true;
	BlockStage kept("uniform Params");
	StructuralFeatureConverter().apply(kept.stage, with_ubo);
	EXPECT_TRUE(kept.stage.required_features.arb_uniform_buffer_object);
	EXPECT_EQ(body_text(kept.stage), "float before;\n\nuniform Params\n{\n  float k;\n  vec2 offset;\n};\nx = k;");

	BlockStage named("params");
	StructuralFeatureConverter().apply(named.stage, target(OPENGL, Version(1, 40)));
	EXPECT_EQ(error_text(named.stage), "ARB_uniform_buffer_object required for interface block instances\n");
	EXPECT_EQ(last_line(named.stage), "x = params.k;");

	// OpenGL has no push constants, so such a block counts as an ordinary named uniform block and
	// needs the same extension, even at 4.60. On Vulkan it passes without one.
	BlockStage push_gl("constants", "push_constant");
	StructuralFeatureConverter().apply(push_gl.stage, target(OPENGL, Version(4, 60)));
	EXPECT_EQ(error_text(push_gl.stage), "ARB_uniform_buffer_object required for interface block instances\n");

	BlockStage push_vulkan("constants", "push_constant");
	StructuralFeatureConverter().apply(push_vulkan.stage, target(VULKAN, Version(4, 60)));
	EXPECT_EQ(error_text(push_vulkan.stage), "");
}

// A qualifier that the target knows stays and raises the required version. One that it lacks is
// removed, and its value is kept in a table of the stage where the API can set it instead:
// location 1 of a vertex input on 1.20 becomes the entry v=1 in locations, while on 3.30 it stays
// in the text and the table is empty.
TEST(QualifierConverterTest, QualifiersFitTheTarget)
{
	struct Row
	{
		GraphicsApi api;
		Version target_version;
		bool gpu_shader4;
		Stage::Type type;
		const char* interface;
		const char* type_name;
		const char* qualifier;
		// Negative stands for a qualifier without a value, such as std140.
		int value;
		const char* expected;
		const char* errors;
		Version required;
		// The expected contents of the location and texture binding tables, as one text. It is
		// empty both when the qualifier stays and when it is dropped with nothing to record, as
		// for the location of a fragment input on 3.30.
		const char* map_entry;
	};
	// Output location 0 on 1.20 needs neither an entry nor the extension, since it is the colour
	// that gl_FragColor writes. Location 1 needs EXT_gpu_shader4 and is reported without it.
	const Row rows[] =
	{
		{ OPENGL, Version(1, 20), false, Stage::VERTEX, "in", "vec4", "location", 1, "", "", Version(1, 10), "locations v=1" },
		{ OPENGL, Version(3, 30), false, Stage::VERTEX, "in", "vec4", "location", 1, "layout(location=1)", "", Version(3, 30), "" },
		{ OPENGL_ES, Version(3, 0), false, Stage::VERTEX, "in", "vec4", "location", 1, "layout(location=1)", "", Version(3, 0), "" },
		// From 1.30 on the API binds outputs to colours, without the extension.
		{ OPENGL, Version(1, 30), false, Stage::FRAGMENT, "out", "vec4", "location", 0, "", "", Version(1, 30), "locations v=0" },
		{ OPENGL, Version(1, 30), true, Stage::FRAGMENT, "out", "vec4", "location", 1, "", "", Version(1, 30), "locations v=1" },
		{ OPENGL, Version(1, 20), false, Stage::FRAGMENT, "out", "vec4", "location", 0, "", "", Version(1, 10), "" },
		{ OPENGL, Version(1, 20), false, Stage::FRAGMENT, "out", "vec4", "location", 1, "", "EXT_gpu_shader4 required for multiple fragment shader outputs\n", Version(1, 10), "" },
		{ OPENGL, Version(1, 20), true, Stage::FRAGMENT, "out", "vec4", "location", 1, "", "", Version(1, 10), "locations v=1" },
		{ OPENGL, Version(3, 30), false, Stage::FRAGMENT, "in", "vec4", "location", 2, "", "", Version(1, 10), "" },
		{ OPENGL, Version(4, 10), false, Stage::FRAGMENT, "in", "vec4", "location", 2, "layout(location=2)", "", Version(4, 10), "" },
		{ OPENGL, Version(4, 10), false, Stage::FRAGMENT, "uniform", "vec4", "location", 2, "", "", Version(1, 10), "" },
		{ OPENGL, Version(4, 30), false, Stage::FRAGMENT, "uniform", "vec4", "location", 2, "layout(location=2)", "", Version(4, 30), "" },
		{ OPENGL, Version(4, 10), false, Stage::FRAGMENT, "uniform", "sampler2D", "binding", 2, "", "", Version(1, 10), "textures v=2" },
		{ OPENGL, Version(4, 20), false, Stage::FRAGMENT, "uniform", "sampler2D", "binding", 2, "layout(binding=2)", "", Version(4, 20), "" },
		{ OPENGL, Version(4, 10), false, Stage::FRAGMENT, "uniform", "vec4", "binding", 2, "", "", Version(1, 10), "" },
		{ OPENGL, Version(1, 40), false, Stage::FRAGMENT, "uniform", "vec4", "std140", -1, "layout(std140)", "", Version(1, 40), "" },
		{ OPENGL, Version(1, 30), false, Stage::FRAGMENT, "uniform", "vec4", "std140", -1, "layout(std140)", "Layout qualifiers require GLSL 1.40\n", Version(1, 10), "" },
		// GLSL ES has no version 1.40: its layouts came with 3.00.
		{ OPENGL_ES, Version(3, 0), false, Stage::FRAGMENT, "uniform", "vec4", "std140", -1, "layout(std140)", "", Version(3, 0), "" },
		{ OPENGL_ES, Version(1, 0), false, Stage::FRAGMENT, "uniform", "vec4", "std140", -1, "layout(std140)", "Layout qualifiers require GLSL 3.00\n", Version(1, 0), "" }
	};
	for(const Row& row: rows)
	{
		Types types;
		Stage stage = make_stage(row.type, row.api);
		NodePtr<VariableDeclaration> var = variable(types.get(row.type_name), "v", row.interface);
		var->layout = (row.value>=0 ? layout(row.qualifier, row.value) : layout(row.qualifier));
		VariableDeclaration* v = append(stage.content, std::move(var));
		Features features = target(row.api, row.target_version);
		features.ext_gpu_shader4 = row.gpu_shader4;
		QualifierConverter().apply(stage, features);

		std::string what = std::string(row.interface)+" "+row.qualifier+" "+std::to_string(row.target_version.major)+"."+std::to_string(row.target_version.minor);
		std::string layout_text;
		// A layout that loses its last qualifier is removed from the variable, so the pointer may
		// be null here. The text then stays empty, as it would for a layout without qualifiers.
		if(v->layout)
			for(const Layout::Qualifier& q: v->layout->qualifiers)
				layout_text += (layout_text.empty() ? "layout(" : ", ")+q.name+(q.has_value ? format("=%d", q.value) : std::string());
		if(!layout_text.empty())
			layout_text += ")";
		EXPECT_EQ(layout_text, row.expected) << what;
		EXPECT_EQ(error_text(stage), row.errors) << what;
		EXPECT_TRUE(stage.required_features.glsl_version==row.required) << what;
		std::string entries;
		// Both tables go into one text, so a row that expects an entry in one of them also checks
		// that the other is empty.
		for(const auto& e: stage.locations)
			entries += format("locations %s=%d", e.first, e.second);
		for(const auto& e: stage.texture_bindings)
			entries += format("textures %s=%d", e.first, e.second);
		EXPECT_EQ(entries, row.map_entry) << what;
		// The extension is required only below 1.30. The 1.30 row that offers it must not ask for
		// it, because output locations can be bound there without it.
		EXPECT_EQ(stage.required_features.ext_gpu_shader4, row.gpu_shader4 && row.target_version<Version(1, 30)) << what;
	}
}

// A location on a block needs two things on desktop OpenGL: enhanced layouts, and locations on
// varyings, which come with 4.10 or with separate shader objects. On 3.30 enhanced layouts alone
// aren't enough; with both extensions the location stays and the stage requires 1.40. From 4.40,
// or ES 3.20, no extension is needed.
TEST(QualifierConverterTest, BlockLocationsNeedVaryingLocations)
{
	struct Row
	{
		GraphicsApi api;
		Version target_version;
		bool enhanced_layouts;
		bool separate_shader_objects;
		bool kept;
		Version required;
	};
	const Row rows[] =
	{
		{ OPENGL, Version(3, 30), true, false, false, Version(1, 10) },
		{ OPENGL, Version(3, 30), true, true, true, Version(1, 40) },
		{ OPENGL, Version(4, 10), false, false, false, Version(1, 10) },
		{ OPENGL, Version(4, 10), true, false, true, Version(4, 10) },
		{ OPENGL, Version(4, 40), false, false, true, Version(4, 40) },
		{ OPENGL_ES, Version(3, 10), false, false, false, Version(1, 0) },
		{ OPENGL_ES, Version(3, 20), false, false, true, Version(3, 20) }
	};
	for(const Row& row: rows)
	{
		BlockStage block("params");
		// The fixture builds a uniform block; changing the interface turns it into an output
		// block, which is what these location rules apply to.
		block.instance->interface = "out";
		block.instance->layout = layout("location", 1);
		// The fixture makes its stage without naming an API, so the API is set here. Otherwise the
		// ES rows would be completed to the desktop's 1.10 and not to 1.00.
		block.stage.required_features.target_api = row.api;
		Features features = target(row.api, row.target_version);
		features.arb_enhanced_layouts = row.enhanced_layouts;
		features.arb_separate_shader_objects = row.separate_shader_objects;
		QualifierConverter().apply(block.stage, features);

		std::string what = (row.api==OPENGL_ES ? "ES " : "")+std::to_string(row.target_version.major)+"."+std::to_string(row.target_version.minor)+
			(row.enhanced_layouts ? " enhanced layouts" : "")+(row.separate_shader_objects ? " separate shader objects" : "");
		// The location is the sole qualifier, so dropping it removes the whole layout.
		EXPECT_EQ(row.kept, block.instance->layout!=nullptr) << what;
		// Dropping the location is silent in every row.
		EXPECT_EQ(error_text(block.stage), "") << what;
		EXPECT_TRUE(block.stage.required_features.glsl_version==row.required) << what;
		// Only a location that stays asks for the extension.
		bool extension = row.kept && row.target_version<Version(4, 40) && row.api==OPENGL;
		// ES 3.20 is a lower number than 4.40, so the API has to be part of the condition: its
		// location stays without the desktop extension.
		EXPECT_EQ(extension, block.stage.required_features.arb_enhanced_layouts) << what;
	}
}

// Covers three smaller rules: where a block's binding goes, which sampling qualifiers survive, and
// how clip distances are counted.
TEST(QualifierConverterTest, BlockBindingsSamplingAndClipDistances)
{
	BlockStage block("params");
	block.instance->layout = layout("binding", 3);
	// The target supports neither qualifier on a block, so the binding moves to the stage's table
	// and the location is dropped. Both must go for the layout to end up null.
	block.instance->layout->qualifiers.push_back({ "location", true, 1 });
	QualifierConverter().apply(block.stage, target(OPENGL, Version(4, 10)));
	ASSERT_EQ(block.stage.uniform_block_bindings.size(), 1U);
	// The key is the block's name, "Params", and not the instance's, "params".
	EXPECT_EQ(block.stage.uniform_block_bindings["Params"], 3);
	EXPECT_EQ(block.instance->layout, nullptr);

	struct Row
	{
		Version target_version;
		bool gpu_shader4;
		const char* sampling;
		const char* expected;
		Version required;
	};
	// centroid needs 1.20 or EXT_gpu_shader4, and sample needs 4.00; where they are missing they
	// are cleared without an error. patch is left alone and raises no version, even on 1.10.
	const Row rows[] =
	{
		{ Version(1, 10), false, "centroid", "", Version(1, 10) },
		{ Version(1, 10), true, "centroid", "centroid", Version(1, 10) },
		{ Version(1, 20), false, "centroid", "centroid", Version(1, 20) },
		{ Version(3, 30), false, "sample", "", Version(1, 10) },
		{ Version(4, 0), false, "sample", "sample", Version(4, 0) },
		{ Version(1, 10), false, "patch", "patch", Version(1, 10) }
	};
	for(const Row& row: rows)
	{
		Types types;
		Stage stage = make_stage(Stage::FRAGMENT);
		VariableDeclaration* v = append(stage.content, variable(types.vec4, "v", "in"));
		v->sampling = row.sampling;
		Features features = target(OPENGL, row.target_version);
		features.ext_gpu_shader4 = row.gpu_shader4;
		QualifierConverter().apply(stage, features);
		EXPECT_EQ(v->sampling, row.expected);
		EXPECT_TRUE(stage.required_features.glsl_version==row.required) << row.sampling;
		EXPECT_EQ(stage.required_features.ext_gpu_shader4, row.gpu_shader4);
	}

	Types types;
	Stage clip = make_stage(Stage::VERTEX);
	VariableDeclaration* distances = append(clip.content, variable(types.float_type, "gl_ClipDistance", "out"));
	// The array flag and the size are separate fields, and both are needed to describe a sized
	// array.
	distances->array = true;
	distances->array_size = lit("3");
	// Sized but never written: no distance is enabled.
	QualifierConverter().apply(clip, target(OPENGL, Version(1, 30)));
	EXPECT_EQ(clip.n_clip_distances, 0);
	// Writing element 2 of the three makes the count 3, which is both the declared size and the
	// highest index plus one.
	append(clip.content, statement(assign("=", subscript(ref("gl_ClipDistance", distances), lit("2")), lit("1.0"))));
	// A second run on the same stage has to work the count out anew, replacing the 0 of the first.
	QualifierConverter().apply(clip, target(OPENGL, Version(1, 30)));
	EXPECT_EQ(clip.n_clip_distances, 3);

	distances->array_size = lit("3.0");
	// The size has to be an integer constant. A literal 3.0 has the right value but the wrong
	// type, and it raises an exception instead of adding to the stage's errors.
	EXPECT_THROW(QualifierConverter().apply(clip, target(OPENGL, Version(1, 30))), Qor::type_mismatch);
}
