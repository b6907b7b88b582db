/*
 * Builds a vertex and fragment program as a syntax tree, runs the late conversion passes on it for
 * a given API version and checks the GLSL that comes out. Program makes the tree, convert applies
 * the passes in order, and Formatter turns each stage into text. One test gives the text for a
 * range of desktop and ES versions to glslang; the other compares the text for the oldest desktop
 * target. The passes change the tree in place, so a Program serves for one conversion only.
 */
#include <gtest/gtest.h>
#include "gl/sl/transform/depth_range_converter.h"
#include "gl/sl/transform/precision_converter.h"
#include "gl/sl/transform/qualifier_converter.h"
#include "gl/sl/transform/structural_feature_converter.h"
#include "tests/gl/sl/glslang.h"
#include "tests/gl/sl/transform/converter_fixture.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;
using namespace Qor::GL::SL::Tree;

namespace {

/* A textured, shadowed program as the resolvers leave it, source 1 on the
lines given:
  vertex:   layout(location=0) in vec4 position; layout(location=1) in vec2 texcoord;
            layout(binding=0) uniform Transform { mat4 mvp; }; uniform bool flip; out vec2 uv;
            void main() { uv = texcoord; gl_Position = mvp*position; if(flip) return; gl_Position.x = -gl_Position.x; }
  fragment: layout(binding=1) uniform sampler2D tex; layout(binding=2) uniform sampler2DShadow shadow_map;
            in vec2 uv; layout(location=0) out vec4 frag_color;
            void main() { float lit = texture(shadow_map, vec3(uv, 0.5)); frag_color = texture(tex, uv)*lit; } */
struct Program
{
	// The nodes in the module hold plain pointers to these types and to texture_function. Members
	// are destroyed in reverse order, so the module has to stay declared last.
	Types types;
	FunctionDeclaration texture_function;
	Module module;

	Program()
	{
		// A source of -1 marks a built-in declaration, as on gl_PerVertex below.
		texture_function.source = -1;
		build_vertex(add_stage(Stage::VERTEX));
		build_fragment(add_stage(Stage::FRAGMENT));
	}

	Stage& add_stage(Stage::Type type)
	{
		// Taken before the new stage is added, since back() would afterwards be the new stage
		// itself. Later additions must leave earlier stages where they are, or these links would
		// dangle.
		Stage* previous = (module.stages.empty() ? nullptr : &module.stages.back());
		module.stages.emplace_back(type);
		module.stages.back().previous = previous;
		return module.stages.back();
	}

	void build_vertex(Stage& stage)
	{
		// An interface block is a pair of nodes: a struct with the members and a variable of that
		// struct type. Each points to the other through block_declaration, so the struct is
		// appended first and its back link is set once the variable exists.
		NodePtr<StructDeclaration> per_vertex(new StructDeclaration);
		per_vertex->name = "_out_gl_PerVertex";
		per_vertex->block_name = "gl_PerVertex";
		per_vertex->source = -1;
		append(per_vertex->members, variable(types.vec4, "gl_Position", "", -1));
		StructDeclaration* per_vertex_type = append(stage.content, std::move(per_vertex));
		NodePtr<VariableDeclaration> builtin_out = variable(*per_vertex_type, "out gl_PerVertex", "out", -1);
		builtin_out->block_declaration = per_vertex_type;
		VariableDeclaration* out = append(stage.content, std::move(builtin_out));
		per_vertex_type->block_declaration = out;

		NodePtr<VariableDeclaration> position_var = variable(types.vec4, "position", "in", 1, 1);
		position_var->layout = layout("location", 0);
		VariableDeclaration* position = append(stage.content, std::move(position_var));
		NodePtr<VariableDeclaration> texcoord_var = variable(types.vec2, "texcoord", "in", 1, 2);
		texcoord_var->layout = layout("location", 1);
		VariableDeclaration* texcoord = append(stage.content, std::move(texcoord_var));

		NodePtr<StructDeclaration> transform(new StructDeclaration);
		transform->name = "_uniform_Transform";
		transform->block_name = "Transform";
		transform->source = 1;
		transform->line = 3;
		VariableDeclaration* mvp = append(transform->members, variable(types.mat4, "mvp", "", 1, 4));
		StructDeclaration* transform_type = append(stage.content, std::move(transform));
		NodePtr<VariableDeclaration> transform_var = variable(*transform_type, "uniform Transform", "uniform", 1, 3);
		transform_var->block_declaration = transform_type;
		transform_var->layout = layout("binding", 0);
		VariableDeclaration* transform_block = append(stage.content, std::move(transform_var));
		transform_type->block_declaration = transform_block;
		VariableDeclaration* flip = append(stage.content, variable(types.bool_type, "flip", "uniform", 1, 6));
		VariableDeclaration* uv = append(stage.content, variable(types.vec2, "uv", "out", 1, 7));

		// An expression node has a single owner, so each of the three uses needs a freshly built
		// tree.
		auto gl_position = [out] { return member(ref(out->name, out), "gl_Position"); };
		FunctionDeclaration* main = append(stage.content, function(types.void_type, "main", true, 1, 8));
		append(main->body, statement(assign("=", ref("uv", uv), ref("texcoord", texcoord)), 1, 10));
		// member() leaves the type empty, and binary() copies the type of its left operand, so it
		// is set by hand before the product is built.
		ExprPtr mvp_ref = member(ref(transform_block->name, transform_block), "mvp");
		mvp_ref->type = mvp->type_declaration;
		append(main->body, statement(assign("=", gl_position(), binary("*", std::move(mvp_ref), ref("position", position))), 1, 11));
		// The early return gives main a second exit, which the depth range conversion has to cover
		// too.
		NodePtr<Conditional> early(new Conditional);
		early->source = 1;
		early->line = 12;
		early->condition = ref("flip", flip);
		append(early->body, ret(nullptr, 1, 13));
		append(main->body, std::move(early));
		append(main->body, statement(assign("=", swizzle(gl_position(), "x"), prefix("-", swizzle(gl_position(), "x"))), 1, 14));
	}

	void build_fragment(Stage& stage)
	{
		NodePtr<VariableDeclaration> tex_var = variable(types.sampler2D, "tex", "uniform", 1, 20);
		tex_var->layout = layout("binding", 1);
		VariableDeclaration* tex = append(stage.content, std::move(tex_var));
		NodePtr<VariableDeclaration> shadow_var = variable(types.sampler2DShadow, "shadow_map", "uniform", 1, 21);
		shadow_var->layout = layout("binding", 2);
		VariableDeclaration* shadow_map = append(stage.content, std::move(shadow_var));
		VariableDeclaration* uv = append(stage.content, variable(types.vec2, "uv", "in", 1, 22));
		NodePtr<VariableDeclaration> color_var = variable(types.vec4, "frag_color", "out", 1, 23);
		color_var->layout = layout("location", 0);
		VariableDeclaration* frag_color = append(stage.content, std::move(color_var));

		FunctionDeclaration* main = append(stage.content, function(types.void_type, "main", true, 1, 25));
		NodePtr<VariableDeclaration> lit_var = variable(types.float_type, "lit", "", 1, 27);
		// A constructor call has no function declaration, only a result type.
		ExprPtr coordinate = call("vec3", nullptr, &types.vec3, ref("uv", uv), lit("0.5", &types.float_type));
		// A shadow lookup with texture() yields a float, while the plain lookup below yields a
		// vec4; both calls share one declaration and differ in type.
		lit_var->init_expression = call("texture", &texture_function, &types.float_type, ref("shadow_map", shadow_map), std::move(coordinate));
		VariableDeclaration* lit_decl = append(main->body, std::move(lit_var));
		ExprPtr sample = call("texture", &texture_function, &types.vec4, ref("tex", tex), ref("uv", uv));
		append(main->body, statement(assign("=", ref("frag_color", frag_color), binary("*", std::move(sample), ref("lit", lit_decl))), 1, 28));
	}
};

/** The driver's late passes for a program, in its order. */
void convert(Module& module, const Features& features)
{
	// Depth range conversion takes the whole module rather than one stage, and runs before the
	// per-stage passes.
	DepthRangeConverter().apply(module, features);
	for(Stage& stage: module.stages)
	{
		// PrecisionConverter and Formatter get no features argument, so the target API has to be
		// stored in the stage before they run.
		stage.required_features.target_api = features.target_api;
		StructuralFeatureConverter().apply(stage, features);
	}
	// A second loop, so that both stages have their structure converted before any qualifiers are
	// changed.
	for(Stage& stage: module.stages)
	{
		QualifierConverter().apply(stage, features);
		PrecisionConverter().apply(stage);
	}
}

} // namespace

// Each row is one target with the exact error text expected from the conversion. ES 2.0 is the
// only row with an error, since its GLSL has no shadow samplers in the core language.
TEST(TargetShaderTest, ConvertedProgramsPassTheReferenceCompiler)
{
	struct Row
	{
		GraphicsApi api;
		Version api_version;
		const char* errors;
	};
	const Row rows[] =
	{
		{ OPENGL, Version(2, 0), "" },
		{ OPENGL, Version(2, 1), "" },
		{ OPENGL, Version(3, 0), "" },
		{ OPENGL, Version(3, 2), "" },
		{ OPENGL, Version(3, 3), "" },
		{ OPENGL, Version(4, 1), "" },
		{ OPENGL, Version(4, 6), "" },
		{ OPENGL_ES, Version(2, 0), "sampler2DShadow requires GLSL 3.00\n" },
		{ OPENGL_ES, Version(3, 0), "" },
		{ OPENGL_ES, Version(3, 2), "" }
	};
	for(const Row& row: rows)
	{
		// Built anew for each row, because the previous row's passes have already rewritten their
		// tree.
		Program program;
		Features features = Features::from_api_version(row.api, row.api_version);
		convert(program.module, features);
		std::string what = std::string(row.api==OPENGL_ES ? "ES " : "GL ")+std::to_string(row.api_version.major)+"."+std::to_string(row.api_version.minor);

		std::string errors;
		std::vector<ShaderFile> files;
		for(Stage& stage: program.module.stages)
		{
			errors += error_text(stage);
			// The file extension tells glslang which stage the text belongs to. Both files go to
			// it in one run.
			files.push_back({ (stage.type==Stage::VERTEX ? ".vert" : ".frag"), Formatter().apply(stage) });
		}
		EXPECT_EQ(errors, row.errors) << what;
		// A program that was rejected has no valid text to compile; the error comparison above was
		// its whole check.
		if(!errors.empty())
			continue;

		GlslangResult result = run_glslang(files);
		EXPECT_EQ(result.status, 0) << what << "\n" << files[0].text << "\n\n" << files[1].text << "\n" << result.log;
	}
}

// OpenGL 2.0 means GLSL 1.10, which has no in or out globals, layout qualifiers or uniform blocks.
// The test checks both the replacement text and where the lost layout numbers went.
TEST(TargetShaderTest, OldTargetsGetTheOldSpelling)
{
	Program program;
	convert(program.module, Features::from_api_version(OPENGL, Version(2, 0)));
	Stage& vertex = program.module.stages.front();
	Stage& fragment = program.module.stages.back();
	EXPECT_EQ(Formatter().apply(vertex), "#version 110\n\n"
		"#line 0 1\n"
		"attribute vec4 position;\n"
		"attribute vec2 texcoord;\n"
		"\n"
		"uniform mat4 mvp;\n"
		"\n"
		"uniform bool flip;\n"
		"varying vec2 uv;\n"
		"void main()\n"
		"{\n"
		"  uv = texcoord;\n"
		"  gl_Position = mvp*position;\n"
		"  if(flip)\n"
		"  {\n"
		"    gl_Position.z = gl_Position.z*2.0-gl_Position.w;\n"
		"#line 12 1\n"
		"    return;\n"
		"  }\n"
		"#line 13 1\n"
		"  gl_Position.x = -gl_Position.x;\n"
		"  gl_Position.z = gl_Position.z*2.0-gl_Position.w;\n"
		"}");
	// Locations and bindings that the text can't express are kept in the stage's maps, by variable
	// name.
	EXPECT_EQ(vertex.locations, (std::map<std::string, std::int32_t>{ { "position", 0 }, { "texcoord", 1 } }));
	EXPECT_EQ(fragment.texture_bindings, (std::map<std::string, std::int32_t>{ { "shadow_map", 2 }, { "tex", 1 } }));
	std::string fragment_text = Formatter().apply(fragment);
	// shadow2D returns a vec4, so ".x" is needed to get the float that texture() gave.
	EXPECT_NE(fragment_text.find("float lit = shadow2D(shadow_map, vec3(uv, 0.5)).x;"), std::string::npos) << fragment_text;
	EXPECT_NE(fragment_text.find("gl_FragColor = texture2D(tex, uv)*lit;"), std::string::npos) << fragment_text;
}
