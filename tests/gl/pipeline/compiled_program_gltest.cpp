// Programs built by our compiler, drawn through the pipeline state: the default block through the
// uniform calls, clip distances and the depth range the compiler converts for GL.
#include <memory>
#include <gtest/gtest.h>
#include "gl/backends/opengl/gl_api.h"
#include "gl/device.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/uniform_block.h"
#include "tests/gl/pipeline/compiler_program.h"
#include "tests/gl/pipeline/gl_call_log.h"
#include "tests/gl/pipeline/pipeline_fixture.h"

using namespace Qor::GL;
using QorTest::Pixel;
using QorTest::make_quad;
using Calls = std::vector<std::string>;

namespace {

// The default block holds the colour; the vertex stage writes n clip distances, all x - edge.
std::string shader_text(unsigned n_clip)
{
	// With n_clip 2 this holds two assignments, to elements 0 and 1; with 0 it stays empty and the
	// shader never mentions gl_ClipDistance.
	std::string clip;
	for(unsigned i=0; i<n_clip; ++i)
		clip += "  gl_ClipDistance["+std::to_string(i)+"] = vertex.x-edge;\n";
	return "uniform vec4 color;\n"
		"uniform float edge;\n"
		"#pragma QOR stage(vertex)\n"
		"layout(location=0) in vec3 vertex;\n"
		"void main()\n{\n  gl_Position = vec4(vertex, 1.0);\n"+clip+"}\n"
		"#pragma QOR stage(fragment)\n"
		"layout(location=0) out vec4 frag_color;\n"
		"void main()\n{\n  frag_color = color;\n}\n";
}

// Driver GLSL with n clip distances; our compiler does not count gl_ClipDistance writes yet.
class DriverProgram: public Program
{
public:
	// The vertex shader redeclares gl_ClipDistance with exactly n_clip elements, so n_clip must be
	// at least 1: GLSL has no zero-sized arrays.
	explicit DriverProgram(unsigned n_clip)
	{
		std::string clip;
		for(unsigned i=0; i<n_clip; ++i)
			clip += "  gl_ClipDistance["+std::to_string(i)+"] = vertex.x-edge;\n";
		GlslStages stages;
		stages.stages.emplace_back(SL::Stage::VERTEX, "#version 450\nlayout(location=0) in vec3 vertex;\n"
			"uniform float edge;\nout float gl_ClipDistance["+std::to_string(n_clip)+"];\n"
			"void main()\n{\n  gl_Position = vec4(vertex, 1.0);\n"+clip+"}\n");
		stages.stages.emplace_back(SL::Stage::FRAGMENT, "#version 450\nuniform vec4 color;\n"
			"layout(location=0) out vec4 frag_color;\nvoid main() { frag_color = color; }\n");
		// The count is given by hand, since this GLSL does not pass through the compiler that
		// would otherwise supply it. The tests read it back from the reflection data.
		stages.n_clip_distances = n_clip;
		add_stages(stages, SL::SourceMap());
	}
};

// A program with n clip distances and the default block that feeds it.
QorTest::CompiledProgram compiled(unsigned n_clip, bool ours = true)
{
	// Both kinds of program have the uniforms color and edge, so the tests can feed either one
	// through CompiledProgram::set.
	if(ours)
		return QorTest::CompiledProgram(shader_text(n_clip));
	return QorTest::CompiledProgram(std::make_unique<DriverProgram>(n_clip));
}

class CompiledProgramTest: public QorTest::PipelineTest
{ };

} // namespace

TEST_F(CompiledProgramTest, DefaultBlockGoesThroughTheUniformCalls)
{
	// The inner parentheses matter: they make the comma an operator that joins two attachments
	// into one format, where without them it would separate two arguments.
	make_target((FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT));
	QorTest::CompiledProgram c = compiled(0);
	ASSERT_TRUE(c.block);
	c.set("color", { 0.0f, 1.0f, 0.0f, 1.0f });
	state.set_shader_program(c.program.get());
	// Binding -1 stands for the default block, the one whose uniforms have no block of their own
	// in the shader.
	state.set_uniform_block(-1, c.block.get());
	auto quad = make_quad(-1, -1, 1, 1);
	cmds.use_pipeline(&state);
	// One value per attachment, in the order of the format: colour first, then depth.
	ClearValue clear[2] = { Color(0, 0, 0, 1), 1.0f };
	cmds.clear(clear);
	draw(*quad);
	EXPECT_EQ((Pixel{ 0, 255, 0, 255 }), read_pixel(8, 8));

	// The default block is uploaded again whenever it is set, even unchanged.
	c.set("color", { 1.0f, 0.0f, 1.0f, 1.0f });
	// The values change inside the same block object, so its address says nothing new. Setting it
	// again is what gets the new colour uploaded before the draw.
	state.set_uniform_block(-1, c.block.get());
	draw(*quad);
	EXPECT_EQ((Pixel{ 255, 0, 255, 255 }), read_pixel(8, 8));
}

TEST_F(CompiledProgramTest, ClipDistancesFollowTheProgram)
{
	make_target(FrameFormat(COLOR_ATTACHMENT));
	QorTest::CompiledProgram four = compiled(4, false);
	QorTest::CompiledProgram two = compiled(2, false);
	// The counts are checked before drawing, because the clip distances enabled later follow from
	// them.
	ASSERT_EQ(4u, four.program->get_reflect_data().n_clip_distances);
	ASSERT_EQ(2u, two.program->get_reflect_data().n_clip_distances);
	auto quad = make_quad(-1, -1, 1, 1);
	// An edge of 0 splits the full-target quad down the middle: each distance is vertex.x-0,
	// negative in the left half and positive in the right.
	for(QorTest::CompiledProgram* c: { &four, &two })
	{
		c->set("color", { 1.0f, 1.0f, 1.0f, 1.0f });
		c->set("edge", { 0.0f });
	}

	state.set_shader_program(four.program.get());
	state.set_uniform_block(-1, four.block.get());
	cmds.use_pipeline(&state);
	ClearValue black = Color(0, 0, 0, 1);
	cmds.clear(&black);
	draw(*quad);
	EXPECT_EQ(4u, device.n_clip_distances);
	// Four distances occupy GL_CLIP_DISTANCE0 to GL_CLIP_DISTANCE3, so the last one being on shows
	// that the enabling reached the full count.
	EXPECT_TRUE(glIsEnabled(GL_CLIP_DISTANCE3));
	// Left of the edge the distances are negative.
	EXPECT_EQ((Pixel{ 0, 0, 0, 255 }), read_pixel(3, 8));
	EXPECT_EQ((Pixel{ 255, 255, 255, 255 }), read_pixel(12, 8));

	state.set_shader_program(two.program.get());
	state.set_uniform_block(-1, two.block.get());
	QorTest::GLCallLog::wrap_slots();
	QorTest::GLCallLog::start();
	state.apply();
	Calls calls = QorTest::GLCallLog::stop();
	// 0x3002 and 0x3003 are GL_CLIP_DISTANCE2 and GL_CLIP_DISTANCE3. Going from four to two turns
	// off just the upper pair and leaves 0 and 1 enabled.
	EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "glDisable 0x3002"));
	EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "glDisable 0x3003"));
	EXPECT_FALSE(glIsEnabled(GL_CLIP_DISTANCE2));
	EXPECT_TRUE(glIsEnabled(GL_CLIP_DISTANCE1));
	EXPECT_EQ(2u, device.n_clip_distances);

	// Another program with the same count sends nothing for clip distances.
	QorTest::CompiledProgram other = compiled(2, false);
	// The uniform block stays as it was set, so the program is the only change. Uniform uploads
	// would not appear in this list in any case, as wrap_slots leaves them out.
	state.set_shader_program(other.program.get());
	QorTest::GLCallLog::start();
	state.apply();
	EXPECT_EQ(Calls{ "glUseProgram" }, QorTest::GLCallLog::stop());
}

TEST_F(CompiledProgramTest, DepthRangeIsConvertedForGL)
{
	make_target((FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT));
	QorTest::CompiledProgram c = compiled(0);
	c.set("color", { 1.0f, 1.0f, 1.0f, 1.0f });
	state.set_shader_program(c.program.get());
	state.set_uniform_block(-1, c.block.get());
	// ALWAYS with depth writes on lets the quad's own depth replace the cleared 1.0, whatever the
	// comparison would have said.
	state.set_depth_test(DepthTest(ALWAYS, true));
	auto quad = make_quad(-1, -1, 1, 1, 0.25f);
	cmds.use_pipeline(&state);
	ClearValue clear[2] = { Color(0, 0, 0, 1), 1.0f };
	cmds.clear(clear);
	draw(*quad);
	// GL's default clip range is -1 to 1, where an unconverted z of 0.25 would be stored as
	// (0.25+1)/2 = 0.625. Reading 0.25 back shows that the shader's z was taken as 0 to 1.
	EXPECT_FLOAT_EQ(0.25f, read_depth(8, 8));
}

TEST_F(CompiledProgramTest, MissingBindingsAreReported)
{
	// This module has no default block, so the block member stays null. Its two resources, at
	// bindings 2 and 3, are deliberately not set on the state.
	QorTest::CompiledProgram compiled(
		"#pragma QOR stage(vertex)\n"
		"layout(location=0) in vec3 vertex;\n"
		"void main() { gl_Position = vec4(vertex, 1.0); }\n"
		"#pragma QOR stage(fragment)\n"
		"layout(binding=2) uniform Light { vec4 light_color; };\n"
		"layout(binding=3) uniform sampler2D tex;\n"
		"layout(location=0) out vec4 frag_color;\n"
		"void main() { frag_color = texture(tex, vec2(0.5))*light_color; }\n");
	state.set_shader_program(compiled.program.get());
	testing::internal::CaptureStderr();
	state.check_bound_resources();
	// The whole output is compared, so the order counts too: blocks are reported before textures,
	// each with its binding and its name from the shader.
	EXPECT_EQ("Warning: No resource present for block binding 0:2 (Light)\n"
		"Warning: No resource present for texture binding 0:3 (tex)\n", testing::internal::GetCapturedStderr());

	// An emptied entry still counts as present.
	state.set_uniform_block(2, nullptr);
	state.set_texture(3, nullptr, nullptr);
	testing::internal::CaptureStderr();
	state.check_bound_resources();
	EXPECT_EQ("", testing::internal::GetCapturedStderr());
}
