#ifndef QOR_TESTS_GL_GLXINFO_H
#define QOR_TESTS_GL_GLXINFO_H

#include <map>
#include <set>
#include <string>

namespace QorTest {

/** What "glxinfo -l" says about the test's display: the oracle for the
device's versions, limits and extension list. */
struct GlxInfo
{
	/** "OpenGL core profile version string" and the like, by key. */
	std::map<std::string, std::string> values;
	/** Extension names by section, e.g. "OpenGL core profile extensions". */
	std::map<std::string, std::set<std::string>> extensions;
	/** Limit values as text by section ("OpenGL core profile limits") and name. */
	std::map<std::string, std::map<std::string, std::string>> limits;
};

/** Runs glxinfo with the process's environment; std::runtime_error when it fails. */
GlxInfo read_glxinfo();

} // namespace QorTest

#endif
