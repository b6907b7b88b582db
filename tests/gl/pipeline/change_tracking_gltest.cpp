// Which GL calls apply and clear make, counted at the entry points.
#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include "gl/backends/opengl/gl_api.h"
#include "gl/buffer.h"
#include "gl/error.h"
#include "gl/pipeline/sampler.h"
#include "gl/vertex_setup.h"
#include "tests/gl/error_text.h"
#include "tests/gl/pipeline/gl_call_log.h"
#include "tests/gl/pipeline/pipeline_fixture.h"

using namespace Qor::GL;
using QorTest::GLCallLog;
using QorTest::error_text;
using Calls = std::vector<std::string>;

namespace {

// The base fixture is constructed first, so its device is there by the time the constructor body
// wraps the slots.
class ChangeTrackingTest: public QorTest::PipelineTest
{
protected:
	ChangeTrackingTest() { GLCallLog::wrap_slots(); }

	// Returns just the calls this one apply makes: start empties the log first, so calls from
	// earlier setup or draws are not counted.
	static Calls applying(const PipelineState& s)
	{
		GLCallLog::start();
		s.apply();
		return GLCallLog::stop();
	}
};

// Each call builds an equal but separate object, which lets a test set the same blend twice and
// show that values are compared.
Blend some_blend()
{
	Blend b(SRC_ALPHA, ONE_MINUS_SRC_ALPHA);
	b.constant = Color(0.5f, 0.5f, 0.5f, 1.0f);
	return b;
}

} // namespace

TEST_F(ChangeTrackingTest, OnlyChangedGroupsAreSentToTheSameDevice)
{
	make_target(FrameFormat(COLOR_ATTACHMENT));
	state.set_blend(some_blend());
	state.set_face_cull(CULL_BACK);
	// The first apply of a fresh state is kept as the yardstick for a complete send; the A, B, A
	// step below compares its size with this one.
	const Calls full = applying(state);
	EXPECT_EQ(0u, state.get_changes());
	EXPECT_LT(10u, full.size());
	EXPECT_EQ(Calls(), applying(state));

	// Setting the same values again changes nothing.
	state.set_blend(some_blend());
	state.set_face_cull(CULL_BACK);
	// No viewport was set before, so this also shows that a default Rect equals the value the
	// state starts with.
	state.set_viewport(Rect());
	EXPECT_EQ(0u, state.get_changes());

	// Only the depth group is pending now. The log prints the argument of glEnable in hex, and
	// 0xb71 is GL_DEPTH_TEST.
	state.set_depth_test(DepthTest(LEQUAL, false));
	EXPECT_EQ((Calls{ "glEnable 0xb71", "glDepthFunc", "glDepthMask" }), applying(state));

	// A, B, A: the third apply sends all of A again.
	PipelineState other;
	other.set_framebuffer(target.get());
	// Applying another state to the same device takes the device away from the first one, whose
	// record of what GL holds is then no longer valid.
	applying(other);
	EXPECT_EQ(nullptr, state.get_applied_device());
	EXPECT_EQ(&device, other.get_applied_device());
	Calls again = applying(state);
	EXPECT_EQ(full.size()+1, again.size());  // the depth function is sent now as well
	EXPECT_EQ(nullptr, other.get_applied_device());
}

TEST_F(ChangeTrackingTest, BlendConstantWithNaNIsAlwaysSent)
{
	make_target(FrameFormat(COLOR_ATTACHMENT));
	Blend b = some_blend();
	// NaN compares unequal even to itself, so setting the very same blend again still marks the
	// group as changed and the constant goes out on each apply.
	b.constant.g = std::numeric_limits<float>::quiet_NaN();
	state.set_blend(b);
	applying(state);
	state.set_blend(b);
	EXPECT_EQ(PipelineState::BLEND, state.get_changes());
	Calls calls = applying(state);
	EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "glBlendColor"));
	state.reset();
	EXPECT_TRUE(state.get_changes()&PipelineState::BLEND);
}

TEST_F(ChangeTrackingTest, ClearWithoutAppliedStateMakesNoCall)
{
	GLCallLog::start();
	OpenGLPipelineState::clear();
	EXPECT_EQ(Calls(), GLCallLog::stop());

	make_target(FrameFormat(COLOR_ATTACHMENT));
	// The log starts after this call, so the empty list speaks for clear alone: with null clear
	// values it makes no recorded call.
	cmds.use_pipeline(&state);
	GLCallLog::start();
	cmds.clear(nullptr);
	EXPECT_EQ(Calls(), GLCallLog::stop());

	// Applying makes this the device's last pipeline state, so use_pipeline(nullptr) has something
	// to undo. It must make calls and drop the links in both directions, from state to device and
	// back.
	applying(state);
	GLCallLog::start();
	cmds.use_pipeline(nullptr);
	EXPECT_FALSE(GLCallLog::stop().empty());
	EXPECT_EQ(nullptr, state.get_applied_device());
	EXPECT_EQ(nullptr, device.last_pipeline_state);
	// With no pipeline in use, draw and clear both throw, and the message names the method.
	EXPECT_EQ("OpenGLCommands::draw",
		error_text<invalid_operation>([&]{ cmds.draw(QorTest::make_quad(0, 0, 1, 1)->get_batches().front()); }));
	EXPECT_EQ("OpenGLCommands::clear", error_text<invalid_operation>([&]{ cmds.clear(nullptr); }));
}

TEST_F(ChangeTrackingTest, RestartIndexFollowsTheIndexTypeWithoutDisabling)
{
	make_target(FrameFormat(COLOR_ATTACHMENT));
	Buffer indices;
	// Both setups share this one buffer, so the index type is the difference under test.
	indices.storage(64, STATIC);
	VertexSetup wide;
	wide.set_index_buffer(&indices, UNSIGNED_INT);
	VertexSetup narrow;
	narrow.set_index_buffer(&indices, UNSIGNED_SHORT);
	state.set_vertex_setup(&wide);
	applying(state);
	int index = 0;
	// The restart index for 32-bit indices is 0xFFFFFFFF, which reads back as -1 through a signed
	// int.
	glGetIntegerv(GL_PRIMITIVE_RESTART_INDEX, &index);
	EXPECT_EQ(-1, index);

	state.set_vertex_setup(&narrow);
	// The exact list proves that restart stays enabled across the switch: a glDisable or glEnable
	// pair would show up here.
	Calls calls = applying(state);
	EXPECT_EQ((Calls{ "glBindVertexArray", "glPrimitiveRestartIndex" }), calls);
	glGetIntegerv(GL_PRIMITIVE_RESTART_INDEX, &index);
	EXPECT_EQ(0xFFFF, index);
	EXPECT_TRUE(glIsEnabled(GL_PRIMITIVE_RESTART));

	// Without a setup there is no index type to follow, so only the vertex array is unbound and
	// the device keeps the 16-bit value it last sent.
	state.set_vertex_setup(nullptr);
	EXPECT_EQ(Calls{ "glBindVertexArray" }, applying(state));
	EXPECT_EQ(0xFFFFu, device.primitive_restart_index);
}

TEST_F(ChangeTrackingTest, ResourceEntriesStaySortedAndAreSentWhenChanged)
{
	make_target(FrameFormat(COLOR_ATTACHMENT));
	Texture2D tex;
	tex.storage(RGBA8, 1, 1, 1);
	Sampler samp;
	Buffer buffer;
	buffer.storage(16, STATIC);
	// Bindings are set in the order 5, 1, 3, 3 and must come out as 1, 3, 5: inserted in place,
	// with the repeated one not doubled.
	state.set_texture(5, &tex, &samp);
	state.set_storage_block(1, &buffer);
	state.set_texture(3, &tex, 0, &samp);
	state.set_texture(3, &tex, 0, &samp);
	std::vector<int> bindings;
	for(const auto& r: state.get_resources())
		bindings.push_back(r.binding);
	EXPECT_EQ((std::vector<int>{ 1, 3, 5 }), bindings);
	applying(state);

	state.set_texture(3, &tex, &samp);  // level 0 to all levels
	EXPECT_EQ((Calls{ "glBindTextureUnit", "glBindSampler" }), applying(state));

	// Emptying an entry leaves the GL binding until the context is cleared.
	state.set_texture(5, nullptr, nullptr);
	// Index 2 is binding 5, because the entries are sorted as 1, 3, 5.
	EXPECT_TRUE(state.get_resources()[2].changed);
	EXPECT_EQ(Calls(), applying(state));
	EXPECT_EQ(GL_TEXTURE_2D, int(device.bound_tex_targets[5]));

	// A texture without a sampler and a level beyond the single one allocated are both refused,
	// and neither attempt may leave an entry for binding 2 behind.
	EXPECT_EQ("PipelineState::set_texture", error_text<std::invalid_argument>([&]{ state.set_texture(2, &tex, nullptr); }));
	EXPECT_EQ("PipelineState::set_texture", error_text<invalid_operation>([&]{ state.set_texture(2, &tex, 1, &samp); }));
	EXPECT_EQ(3u, state.get_resources().size());

	// Reset empties the entries but keeps their places. The framebuffer is the only other thing
	// this test set, so it is the only group left pending.
	state.reset();
	EXPECT_EQ(PipelineState::FRAMEBUFFER, state.get_changes());
	EXPECT_EQ(PipelineState::NO_RESOURCE, state.get_resources()[0].type);
	EXPECT_EQ(3u, state.get_resources().size());
}

TEST_F(ChangeTrackingTest, ClipOriginGoesThroughClipControl)
{
	make_target(FrameFormat(COLOR_ATTACHMENT));
	state.set_framebuffer(target.get(), true);
	Calls calls = applying(state);
	EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "glClipControl"));
	int origin = 0;
	glGetIntegerv(GL_CLIP_ORIGIN, &origin);
	EXPECT_EQ(GL_UPPER_LEFT, origin);
	// The target is the same and only the flag differs, which must still count as a change.
	state.set_framebuffer(target.get(), false);
	calls = applying(state);
	EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "glClipControl"));
	glGetIntegerv(GL_CLIP_ORIGIN, &origin);
	EXPECT_EQ(GL_LOWER_LEFT, origin);
}
