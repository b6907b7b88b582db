#ifndef QOR_TESTS_GL_GL_TEST_CONTEXT_H
#define QOR_TESTS_GL_GL_TEST_CONTEXT_H

#include <string>

namespace QorTest {

/**
A current GLX context on a small pbuffer of the test's X server ($DISPLAY),
made on first use and released at exit.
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
