/*
 * Checks where DepthRangeConverter puts the statement that rescales gl_Position.z, and in which
 * stages. Each case builds syntax trees by hand in a DepthModule, runs the pass for a target and
 * compares the whole printed stage. The table covers places within one stage; the second test
 * covers the choice of stage and target.
 */
#include "gl/sl/transform/depth_range_converter.h"
#include <functional>
#include <gtest/gtest.h>
#include "tests/gl/sl/transform/converter_fixture.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;
using namespace Qor::GL::SL::Tree;

namespace {

// Maps a clip depth of 0 to w onto -w to w: with w at 2, a z of 0 becomes -2 and a z of 2 stays 2.
const char CONVERSION[] = "gl_Position.z = gl_Position.z*2.0-gl_Position.w;";

/** A module of one vertex-processing stage with the built-in output block,
and optionally a fragment stage after it. */
struct DepthModule
{
	// The types and emit_vertex stand before the module, so they are destroyed after the trees
	// built with them.
	Types types;
	FunctionDeclaration emit_vertex;
	Module module;
	std::map<Stage*, VariableDeclaration*> outputs;

	Stage& add_stage(Stage::Type type)
	{
		// Taken before the new stage is appended, since back() would then be the new stage itself.
		// Stages must therefore be added in pipeline order.
		Stage* previous = (module.stages.empty() ? nullptr : &module.stages.back());
		module.stages.emplace_back(type);
		Stage& stage = module.stages.back();
		stage.previous = previous;
		// A fragment stage has no entry in outputs, so calling position for it throws from at().
		if(type==Stage::FRAGMENT)
			return stage;

		NodePtr<StructDeclaration> block(new StructDeclaration);
		block->name = "_out_gl_PerVertex";
		block->block_name = "gl_PerVertex";
		// Source -1 marks the block as not coming from the shader text, like its variable below;
		// the expected texts show neither.
		block->source = -1;
		append(block->members, variable(types.vec4, "gl_Position", "", -1));
		StructDeclaration* block_type = append(stage.content, std::move(block));
		NodePtr<VariableDeclaration> var = variable(*block_type, "out gl_PerVertex", "out", -1);
		var->block_declaration = block_type;
		outputs[&stage] = append(stage.content, std::move(var));
		return stage;
	}

	ExprPtr position(Stage& stage)
	{
		VariableDeclaration* out = outputs.at(&stage);
		// The access goes through the block variable, yet it prints as plain gl_Position.
		return member(ref(out->name, out), "gl_Position");
	}

	StmtPtr write_position(Stage& stage, const char* swizzle_letters = nullptr)
	{
		ExprPtr target = position(stage);
		if(swizzle_letters)
			target = swizzle(std::move(target), swizzle_letters);
		return statement(assign("=", std::move(target), ref("p")));
	}

	StmtPtr emit()
	{
		emit_vertex.source = -1;
		return statement(call("EmitVertex", &emit_vertex, nullptr));
	}

	static StmtPtr early_return()
	{
		// A body of one statement prints without braces; a conversion put before the return makes
		// the braces appear in the expected text.
		NodePtr<Conditional> cond(new Conditional);
		cond->condition = ref("a");
		append(cond->body, ret());
		return as_stmt(std::move(cond));
	}

	FunctionDeclaration& add_main(Stage& stage, const char* name = "main")
	{
		return *append(stage.content, function(types.void_type, name));
	}
};

std::string lines(std::initializer_list<const char*> body)
{
	// Matches the complete formatter output, including its leading newline. Nested lines must
	// bring their extra indentation themselves.
	std::string text = "\nvoid main()\n{";
	for(const char* line: body)
		text += std::string("\n  ")+line;
	return text+"\n}";
}

} // namespace

TEST(DepthRangeConverterTest, ConversionFollowsTheFinalPositionWrites)
{
	struct Row
	{
		Stage::Type type;
		// The table exists before any module does, so a row holds a function that builds the body
		// into a fresh module.
		std::function<void(DepthModule&, Stage&, Block&)> build;
		std::string expected;
	};
	// A write to xy still gets the conversion, while a later write to z alone leaves it out. A
	// closing return has it in front and nothing after; a return ahead of any write gets none.
	const Row rows[] =
	{
		{ Stage::VERTEX, [](DepthModule& m, Stage& s, Block& b) { append(b, m.write_position(s)); },
			lines({ "gl_Position = p;", CONVERSION }) },
		{ Stage::VERTEX, [](DepthModule& m, Stage& s, Block& b) { append(b, m.write_position(s)); append(b, m.write_position(s, "z")); },
			lines({ "gl_Position = p;", "gl_Position.z = p;" }) },
		{ Stage::VERTEX, [](DepthModule& m, Stage& s, Block& b) { append(b, m.write_position(s, "xy")); },
			lines({ "gl_Position.xy = p;", CONVERSION }) },
		{ Stage::VERTEX, [](DepthModule&, Stage&, Block& b) { append(b, statement(ref("x"))); },
			lines({ "x;" }) },
		// Every return after the write leaves with the depth converted.
		{ Stage::VERTEX, [](DepthModule& m, Stage& s, Block& b) { append(b, m.write_position(s)); append(b, ret()); },
			lines({ "gl_Position = p;", CONVERSION, "return;" }) },
		{ Stage::VERTEX, [](DepthModule& m, Stage& s, Block& b) { append(b, m.write_position(s)); append(b, DepthModule::early_return()); append(b, statement(ref("x"))); },
			lines({ "gl_Position = p;", "if(a)", "{", std::string("  ").append(CONVERSION).c_str(), "  return;", "}", "x;", CONVERSION }) },
		{ Stage::VERTEX, [](DepthModule& m, Stage& s, Block& b) { append(b, DepthModule::early_return()); append(b, m.write_position(s)); },
			lines({ "if(a)", "  return;", "gl_Position = p;", CONVERSION }) },
		{ Stage::GEOMETRY, [](DepthModule& m, Stage& s, Block& b)
			{
				append(b, m.write_position(s));
				append(b, m.emit());
				append(b, m.write_position(s));
				append(b, m.emit());
				// No write precedes this emit since the last one, so no conversion is expected. A
				// repeated one would take a z of 0.5 with w at 1 first to 0 and then to -1.
				append(b, m.emit());
			},
			lines({ "gl_Position = p;", CONVERSION, "EmitVertex();", "gl_Position = p;", CONVERSION, "EmitVertex();", "EmitVertex();" }) }
	};
	for(const Row& row: rows)
	{
		DepthModule m;
		Stage& stage = m.add_stage(row.type);
		Block& body = m.add_main(stage).body;
		row.build(m, stage, body);
		DepthRangeConverter().apply(m.module, target(OPENGL, Version(4, 60)));
		EXPECT_EQ(Formatter().apply(stage), row.expected);
	}
}

TEST(DepthRangeConverterTest, OnlyTheLastVertexProcessingStageOfAnOpenGLTarget)
{
	DepthModule m;
	Stage& vertex = m.add_stage(Stage::VERTEX);
	append(m.add_main(vertex).body, m.write_position(vertex));
	Stage& fragment = m.add_stage(Stage::FRAGMENT);
	append(m.add_main(fragment).body, statement(ref("y")));

	// Vulkan clip depth already runs from 0 to w, so the position write must stay alone.
	DepthModule vulkan_module;
	Stage& vulkan = vulkan_module.add_stage(Stage::VERTEX);
	append(vulkan_module.add_main(vulkan).body, vulkan_module.write_position(vulkan));
	DepthRangeConverter().apply(vulkan_module.module, target(VULKAN, Version(4, 60)));
	EXPECT_EQ(Formatter().apply(vulkan), lines({ "gl_Position = p;" }));

	// The vertex stage is not the last of the module here, so the pass has to look past the
	// fragment stage, which stays as it was.
	DepthRangeConverter().apply(m.module, target(OPENGL, Version(4, 60)));
	EXPECT_EQ(Formatter().apply(vertex), lines({ "gl_Position = p;", CONVERSION }));
	EXPECT_EQ(Formatter().apply(fragment), lines({ "y;" }));

	// A function after main leaves the walk going back to the stage before.
	DepthModule two;
	Stage& first = two.add_stage(Stage::VERTEX);
	append(two.add_main(first).body, two.write_position(first));
	Stage& second = two.add_stage(Stage::GEOMETRY);
	append(two.add_main(second).body, two.write_position(second));
	two.add_main(second, "helper");
	DepthRangeConverter().apply(two.module, target(OPENGL, Version(4, 60)));
	EXPECT_EQ(Formatter().apply(first), lines({ "gl_Position = p;", CONVERSION }));
	// The helper writes no position, so its body stays empty.
	EXPECT_EQ(Formatter().apply(second), lines({ "gl_Position = p;", CONVERSION })+"\nvoid helper()\n{\n\n}");
}
