#ifndef QOR_TESTS_GL_ERROR_TEXT_H
#define QOR_TESTS_GL_ERROR_TEXT_H

#include <string>

namespace QorTest {

/// The message of the E that f throws, or "<no error>"; another exception type escapes and fails the test.
template<typename E, typename F>
std::string error_text(F f)
{
	try
	{
		f();
	}
	catch(const E& e)
	{
		return e.what();
	}
	return "<no error>";
}

} // namespace QorTest

#endif
