#ifndef QOR_TESTS_GL_MATERIAL_RUN_PYTHON_H
#define QOR_TESTS_GL_MATERIAL_RUN_PYTHON_H

#include <cstdio>
#include <string>

namespace QorTest {

/// What python3 prints for a script given on its command line (no single quotes in it).
inline std::string run_python(const std::string& script)
{
	std::string cmd = "python3 -c '"+script+"'";
	FILE* pipe = popen(cmd.c_str(), "r");
	std::string out;
	char buf[256];
	while(pipe && fgets(buf, sizeof(buf), pipe))
		out += buf;
	if(pipe)
		pclose(pipe);
	return out;
}

} // namespace QorTest

#endif
