#ifndef QOR_TESTS_GL_GL_TEST_CONTEXT_H
#define QOR_TESTS_GL_GL_TEST_CONTEXT_H

#include <string>

namespace QorTest {

/**
A private Xvfb server and a current GLX context on a pbuffer, shared by every
test of the executable.  Started on first use and torn down at exit.
*/
class GLTestContext
{
public:
	/// True when the context is current; otherwise get_error says why.
	static bool available();
	static const std::string& get_error();
	/// An entry point by name, through glXGetProcAddressARB.
	static void* get_proc(const char* name);
};

} // namespace QorTest

#endif
