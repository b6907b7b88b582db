/*
 * Holds one GLX context for the whole process, in a function-local static that is opened on first
 * use. A failure is kept as text and not retried, and available and get_error both read that text.
 * Since get_proc does not open the connection, call available first when the entry point is to be
 * used.
 */
#include "tests/gl/gl_test_context.h"
#include <X11/Xlib.h>
#include <GL/glx.h>
#include "tests/gl/glx_pbuffer.h"

namespace QorTest {

namespace {

class Connection
{
public:
	Display* display = nullptr;
	GLXContext context = nullptr;
	GLXPbuffer pbuffer = 0;
	std::string error;

	Connection()
	{
		error = open();
	}

	~Connection()
	{
		if(!display)
			return;
		// The context is released first because GLX puts off destroying one that is still current.
		glXMakeContextCurrent(display, None, None, nullptr);
		if(context)
			glXDestroyContext(display, context);
		if(pbuffer)
			glXDestroyPbuffer(display, pbuffer);
		XCloseDisplay(display);
	}

private:
	std::string open()
	{
		GLXFBConfig config;
		// On failure the members keep whatever was opened, for the destructor to release.
		std::string failure = open_glx_pbuffer(display, config, pbuffer, 4, 4);
		if(!failure.empty())
			return failure;
		context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
		if(!context)
			return "cannot create a GLX context";
		if(!glXMakeContextCurrent(display, pbuffer, pbuffer, context))
			return "cannot make the GLX context current";
		return std::string();
	}
};

Connection& connection()
{
	static Connection c;
	return c;
}

} // namespace

bool GLTestContext::available()
{
	return connection().error.empty();
}

const std::string& GLTestContext::get_error()
{
	return connection().error;
}

void* GLTestContext::get_proc(const char* name)
{
	return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

} // namespace QorTest
