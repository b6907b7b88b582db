#include "tests/gl/gl_test_context.h"
#include <X11/Xlib.h>
#include <GL/glx.h>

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
		display = XOpenDisplay(nullptr);
		if(!display)
			return "cannot open the X display";

		const int attribs[] = { GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None };
		int n_configs = 0;
		GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attribs, &n_configs);
		if(!configs || n_configs==0)
			return "no GLX pbuffer config";
		GLXFBConfig config = configs[0];
		XFree(configs);

		const int pbuffer_attribs[] = { GLX_PBUFFER_WIDTH, 4, GLX_PBUFFER_HEIGHT, 4, None };
		pbuffer = glXCreatePbuffer(display, config, pbuffer_attribs);
		context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
		if(!pbuffer || !context)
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
