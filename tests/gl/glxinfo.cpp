/*
 * Runs glxinfo and sorts its report into plain values, extension names and limits. Unindented
 * lines carry a value or open a section, and indented lines are filed under the section last
 * opened.
 */
#include "tests/gl/glxinfo.h"
#include <cstdio>
#include <memory>
#include <stdexcept>
#include "core/string_utils.h"

namespace QorTest {

namespace {

bool ends_with(const std::string &s, const std::string &tail)
{
	return s.size()>=tail.size() && !s.compare(s.size()-tail.size(), tail.size(), tail);
}

std::string run_glxinfo()
{
	std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen("glxinfo -l 2>/dev/null", "r"), pclose);
	if(!pipe)
		throw std::runtime_error("cannot run glxinfo");
	std::string text;
	char buffer[4096];
	while(size_t n = fread(buffer, 1, sizeof(buffer), pipe.get()))
		text.append(buffer, n);
	// Releasing the pointer first keeps its deleter from closing the pipe a second time, and the
	// direct call gives the exit status.
	if(pclose(pipe.release())!=0)
		throw std::runtime_error("glxinfo failed");
	return text;
}

} // namespace

GlxInfo read_glxinfo()
{
	GlxInfo info;
	std::string section;
	for(const std::string &line: Qor::split(run_glxinfo(), '\n'))
	{
		if(line[0]!=' ')
		{
			std::string::size_type colon = line.find(": ");
			if(colon!=std::string::npos)
				info.values[line.substr(0, colon)] = Qor::trim(line.substr(colon+2));
			// "OpenGL core profile limits:" opens a section without its colon; an unindented line
			// with no final colon ends the current one.
			section = (ends_with(line, ":") ? line.substr(0, line.size()-1) : std::string());
		}
		else if(ends_with(section, "extensions"))
		{
			for(const std::string &name: Qor::split(line, ", "))
				info.extensions[section].insert(name);
		}
		else if(ends_with(section, "limits"))
		{
			std::string::size_type eq = line.find(" = ");
			if(eq!=std::string::npos)
				info.limits[section][Qor::trim(line.substr(0, eq))] = Qor::trim(line.substr(eq+3));
		}
	}
	return info;
}

} // namespace QorTest
