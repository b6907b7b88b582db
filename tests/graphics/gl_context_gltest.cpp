/*
 * Creates real GLX contexts on a shown window and checks them by rendering, by querying GL and by
 * looking at the X window tree. A context lives in a child window of the tested window, which
 * children makes visible to the tests. Contexts are scoped, so leaving a block must release both
 * the child and the current context. Failed creation must leave the display usable for another
 * attempt.
 */
#include <string>
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <GL/glx.h>
#include "graphics/gl_context.h"
#include "x_test_support.h"

namespace G = Qor::Graphics;
using G::GLContext;
using G::GLOptions;
using G::unsupported_gl_mode;
using QorTest::settle;
using QorTest::x_connection;
using QorTest::x_window;

namespace {

// Fills the options the tests vary and asks for double buffering throughout. The major number may
// also be DEFAULT or LATEST, with zero passed as the minor.
GLOptions request(bool core, int major, int minor)
{
	GLOptions o;
	o.doublebuffer = true;
	o.core_profile = core;
	o.gl_version.major = major;
	o.gl_version.minor = minor;
	return o;
}

// glGetString may return null, for instance on an invalid name, and a std::string must not be
// built from that.
std::string gl_string(GLenum name)
{
	const GLubyte *text = glGetString(name);
	return text ? reinterpret_cast<const char *>(text) : "(null)";
}

std::vector<::Window> children(::Display *dpy, ::Window window)
{
	::Window root, parent;
	::Window *list = nullptr;
	// Zero count and null list make the result empty when XQueryTree stores no children.
	unsigned n = 0;
	XQueryTree(dpy, window, &root, &parent, &list, &n);
	std::vector<::Window> result(list, list+n);
	if(list)
		XFree(list);
	return result;
}

class GLContextTest: public testing::Test
{
protected:
	// Must be declared before window: it is constructed first, as the window needs it, and
	// destroyed last.
	G::Display display;
	G::Window window;

	GLContextTest(): window(display, 320, 240) { window.show(); }
};

} // namespace

TEST_F(GLContextTest, ContextsClearAndSwap)
{
	struct Case { const char *what; GLOptions options; const char *version_prefix; int min_major; bool core; };
	// An empty prefix accepts any version text. The last case ties the test to a server whose Mesa
	// driver offers 4.5 as its newest core version.
	const Case cases[] = {
		{ "legacy", request(false, GLOptions::DEFAULT, 0), "", 1, false },
		{ "core 3.3", request(true, 3, 3), "", 3, true },
		{ "newest core", request(true, GLOptions::LATEST, 0), "4.5 (Core Profile) Mesa ", 4, true },
	};
	for(const Case &c: cases)
	{
		SCOPED_TRACE(c.what);
		// Destroyed at the end of each pass, so the next case starts without this context.
		GLContext context(window, c.options);
		ASSERT_NE(glXGetCurrentContext(), nullptr);
		std::string version = gl_string(GL_VERSION);
		EXPECT_EQ(version.compare(0, std::string(c.version_prefix).size(), c.version_prefix), 0) << version;
		// Reads the major version from the first character, which works while it has a single
		// digit.
		EXPECT_GE(version[0]-'0', c.min_major) << version;
		GLint mask = 0;
		glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
		EXPECT_EQ(bool(mask&GL_CONTEXT_CORE_PROFILE_BIT), c.core) << version;

		glViewport(0, 0, 320, 240);
		glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		// Start values that differ from the expected green, so a read that stores nothing is
		// noticed.
		unsigned char pixel[4] = { 1, 2, 3, 4 };
		// Read before the swap, because the back buffer's content is undefined afterwards.
		glReadBuffer(GL_BACK);
		glReadPixels(160, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
		EXPECT_EQ(pixel[0], 0);
		EXPECT_EQ(pixel[1], 255);
		EXPECT_EQ(pixel[2], 0);

		context.swap_buffers();
		glFinish();
		// The round trip brings in errors still under way, so that check_error can see them.
		XSync(x_connection(display), False);
		EXPECT_NO_THROW(G::Display::check_error());
	}

	// Each context released its child window and is no longer current.
	EXPECT_EQ(glXGetCurrentContext(), nullptr);
	EXPECT_TRUE(children(x_connection(display), x_window(window)).empty());
}

TEST_F(GLContextTest, RefusedVersionIsUnsupportedMode)
{
	// The refused request is reported on stderr; capturing it keeps the test output tidy and lets
	// the text be checked.
	testing::internal::CaptureStderr();
	try
	{
		GLContext context(window, request(true, 4, 6));
		ADD_FAILURE() << "4.6 context created";
	}
	catch(const unsupported_gl_mode &e)
	{
		EXPECT_STREQ(e.what(), "{ .alpha=false, .stencil=false, .doublebuffer=true, .multisample=0, "
			".forward_compatible=false, .core_profile=true, .gl_version=4.6 }");
	}
	std::string printed = testing::internal::GetCapturedStderr();
	EXPECT_NE(printed.find("failed with"), std::string::npos) << printed;

	// The refusal was taken over by the exception, and the server is still usable.
	EXPECT_NO_THROW(settle(display));
	EXPECT_TRUE(children(x_connection(display), x_window(window)).empty());
	// A modest request on the same window must succeed after the refusal.
	GLContext context(window, request(true, 3, 3));
	EXPECT_NE(glXGetCurrentContext(), nullptr);
}

TEST_F(GLContextTest, SwapIntervalWithoutSwapControl)
{
	GLContext context(window, request(false, GLOptions::DEFAULT, 0));
	// Xvfb returns a pointer for the entry point but does not offer the extension.
	ASSERT_FALSE(context.has_swap_control());
	try
	{
		// Without swap control the setter throws, so has_swap_control is the question to ask
		// first.
		context.set_swap_interval(1);
		ADD_FAILURE() << "no exception";
	}
	catch(const std::runtime_error &e)
	{
		EXPECT_STREQ(e.what(), "glXSwapIntervalEXT not found");
	}
}

TEST_F(GLContextTest, ChildWindowFollowsResize)
{
	GLContext context(window, request(false, GLOptions::DEFAULT, 0));
	::Display *dpy = x_connection(display);
	// The id is kept across the resize: the same child must be adapted, not looked up anew.
	std::vector<::Window> child = children(dpy, x_window(window));
	ASSERT_EQ(child.size(), 1u);

	G::WindowOptions options = window.get_options();
	options.width = 200;
	options.height = 150;
	window.reconfigure(options);
	// Lets the display process the events of the resize before the child is measured.
	settle(display);

	XWindowAttributes attributes;
	XGetWindowAttributes(dpy, child[0], &attributes);
	EXPECT_EQ(attributes.x, 0);
	EXPECT_EQ(attributes.y, 0);
	EXPECT_EQ(attributes.width, 200);
	EXPECT_EQ(attributes.height, 150);
	// Viewable means that the child and its ancestors are mapped.
	EXPECT_EQ(attributes.map_state, IsViewable);
}
