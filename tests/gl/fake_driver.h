#ifndef QOR_TESTS_GL_FAKE_DRIVER_H
#define QOR_TESTS_GL_FAKE_DRIVER_H

#include <map>
#include <string>

namespace QorTest {

/**
Answers that the test executable's own glGetString and glGetIntegerv give
in place of the driver's, for version texts and limits that Mesa cannot be
made to report.  Everything not set here comes from the real driver.
*/
struct FakeDriver
{
	/** Inactive: the driver's text; active: null or the value. */
	struct Text
	{
		bool active = false;
		bool null = false;
		std::string value;
	};

	static Text version;
	static Text glsl_version;
	static std::map<unsigned, int> integers;

	static void reset();
};

} // namespace QorTest

#endif
