// The window view: viewport after a resize, and one swap after the content of a frame.
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <GL/glx.h>
#include "gl/backends/opengl/gl_api.h"
#include "gl/backends/opengl/opengl_window_view.h"
#include "gl/render/renderable.h"
#include "tests/gl/pipeline/gl_call_log.h"
#include "tests/gl/pipeline/pipeline_fixture.h"

using namespace Qor::GL;
using QorTest::GLCallLog;
using Calls = std::vector<std::string>;

// Swaps are counted with the other GL calls.
extern "C" void glXSwapBuffers(::Display* dpy, GLXDrawable drawable)
{
	// The call is recorded before it is forwarded, so the log holds the swap in the order it was
	// requested. The real function is looked up at the first swap and kept in the static for later
	// ones.
	GLCallLog::record("glXSwapBuffers");
	static auto real_func = QorTest::real<void (*)(::Display*, GLXDrawable)>("glXSwapBuffers");
	real_func(dpy, drawable);
}

namespace {

class TestView: public OpenGLWindowView
{
public:
	using OpenGLWindowView::OpenGLWindowView;
	// An inheriting using-declaration does not bring in the base's default constructor, so it is
	// declared here; both tests create the view without arguments.
	TestView() = default;
};

// Clears the view's target through a pipeline state of its own.
class ClearingContent: public Renderable
{
public:
	// Not owned. It must be set before the first render, which dereferences it without a test.
	const Framebuffer* target = nullptr;
	PipelineState state;
	OpenGLCommands cmds;

	void setup_frame(Renderer&) override { GLCallLog::record("setup"); }
	void finish_frame() override { GLCallLog::record("finish"); }

	void render(Renderer&, Tag) override
	{
		state.set_framebuffer(target);
		cmds.use_pipeline(&state);
		// The clear takes a bare pointer with no count, so there must be one value for each
		// attachment of the target's format.
		std::vector<ClearValue> values(target->get_format().size(), ClearValue(Color(0, 0, 1, 1)));
		cmds.clear(values.data());
		cmds.use_pipeline(nullptr);
		// Recorded last, so the marker stands after the GL calls of the clear.
		GLCallLog::record("render");
	}
};

using WindowViewTest = QorTest::GLDeviceTest;

} // namespace

TEST_F(WindowViewTest, ResizeSetsTheDefaultViewport)
{
	TestView view;
	view.resize(800, 600);
	EXPECT_EQ(800u, view.get_width());
	EXPECT_EQ(600u, view.get_height());
	// The state is given a framebuffer and no viewport of its own, so the 800 by 600 read back
	// from GL can only come from the size of the view's target.
	PipelineState state;
	state.set_framebuffer(&view.get_target());
	state.apply();
	std::array<int, 4> v;
	glGetIntegerv(GL_VIEWPORT, v.data());
	EXPECT_EQ((std::array<int, 4>{ 0, 0, 800, 600 }), v);
	EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
	// The state was applied directly, without a commands object, and is cleared here before the
	// local goes out of scope.
	OpenGLPipelineState::clear();
}

TEST_F(WindowViewTest, FrameEndsWithOneSwapAfterTheContent)
{
	GLCallLog::wrap_slots();
	TestView view;
	view.resize(64, 64);
	ClearingContent content;
	content.target = &view.get_target();
	view.set_content(&content);
	// The log starts after the resize and the set-up, so that it covers one frame only.
	GLCallLog::start();
	GLCallLog::recording = true;
	view.render();
	Calls calls = GLCallLog::stop();
	Calls order;
	// Dropping the other GL calls leaves the four markers in order. A second swap, or a swap ahead
	// of "finish", would change this list, while the check of the last call shows that no recorded
	// call follows the swap.
	for(const std::string& c: calls)
		if(c=="setup" || c=="render" || c=="finish" || c=="glXSwapBuffers")
			order.push_back(c);
	EXPECT_EQ((Calls{ "setup", "render", "finish", "glXSwapBuffers" }), order);
	EXPECT_EQ("glXSwapBuffers", calls.back());

	// Rendered without content, a frame is begun, ended and still presented.
	view.set_content(nullptr);
	GLCallLog::start();
	view.render();
	calls = GLCallLog::stop();
	EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "glXSwapBuffers"));
	EXPECT_EQ("glXSwapBuffers", calls.back());
}
