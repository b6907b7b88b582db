#include "tests/gl/gl_test_context.h"
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xlib.h>
#include <GL/glx.h>

namespace QorTest {

namespace {

class Server
{
public:
	pid_t pid = -1;
	Display* display = nullptr;
	GLXContext context = nullptr;
	GLXPbuffer pbuffer = 0;
	std::string error;

	Server()
	{
		error = start();
	}

	~Server()
	{
		if(display)
		{
			glXMakeContextCurrent(display, None, None, nullptr);
			if(context)
				glXDestroyContext(display, context);
			if(pbuffer)
				glXDestroyPbuffer(display, pbuffer);
			XCloseDisplay(display);
		}
		if(pid>0)
		{
			kill(pid, SIGTERM);
			waitpid(pid, nullptr, 0);
		}
	}

private:
	std::string start()
	{
		int fds[2];
		if(pipe(fds)!=0)
			return "pipe failed";
		pid = fork();
		if(pid<0)
			return "fork failed";
		if(pid==0)
		{
			close(fds[0]);
			// Quiet: the server reports every display number it finds taken.
			int null = open("/dev/null", O_WRONLY);
			if(null>=0)
				dup2(null, 2);
			std::string fd = std::to_string(fds[1]);
			execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "64x64x24", "-noreset",
				"-nolisten", "tcp", static_cast<char*>(nullptr));
			_exit(127);
		}
		close(fds[1]);

		// The server writes its display number and a line feed once it accepts clients.
		std::string number;
		pollfd pfd = { fds[0], POLLIN, 0 };
		while(number.empty() || number.back()!='\n')
		{
			char c;
			if(poll(&pfd, 1, 20000)<=0 || read(fds[0], &c, 1)!=1)
				break;
			number += c;
		}
		close(fds[0]);
		if(number.empty() || number.back()!='\n')
			return "Xvfb did not start";
		number.pop_back();

		display = XOpenDisplay((":"+number).c_str());
		if(!display)
			return "cannot open display :"+number;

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

Server& server()
{
	static Server s;
	return s;
}

} // namespace

bool GLTestContext::available()
{
	return server().error.empty();
}

const std::string& GLTestContext::get_error()
{
	return server().error;
}

void* GLTestContext::get_proc(const char* name)
{
	return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

} // namespace QorTest
