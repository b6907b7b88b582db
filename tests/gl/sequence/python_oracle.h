#ifndef QOR_TESTS_GL_SEQUENCE_PYTHON_ORACLE_H
#define QOR_TESTS_GL_SEQUENCE_PYTHON_ORACLE_H

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace QorTest {

/// The numbers that a python3 program prints, separated by white space.
inline std::vector<double> python_numbers(const std::string& program)
{
	std::string command = "python3 -S -c '"+program+"'";
	FILE* pipe = popen(command.c_str(), "r");
	if(!pipe)
		throw std::runtime_error("cannot run python3");
	std::vector<double> values;
	double value = 0;
	while(std::fscanf(pipe, "%lf", &value)==1)
		values.push_back(value);
	if(pclose(pipe)!=0)
		throw std::runtime_error("python3 failed: "+program);
	return values;
}

/** The output of a python3 script with numpy, written to a file first together with
its input.  The Debian python carries numpy; another python3 on the PATH may not. */
inline std::string run_numpy_script(const std::string& name, const std::string& script, const std::string& input)
{
	std::ofstream(name+".py") << script;
	std::ofstream(name+"_input.txt") << input;
	std::FILE* probe = std::fopen("/usr/bin/python3", "r");
	const std::string python = (probe ? "/usr/bin/python3" : "python3");
	if(probe)
		std::fclose(probe);
	FILE* pipe = popen((python+" "+name+".py "+name+"_input.txt").c_str(), "r");
	if(!pipe)
		throw std::runtime_error("cannot run python3");
	std::string out;
	char buf[4096];
	while(std::size_t n = std::fread(buf, 1, sizeof(buf), pipe))
		out.append(buf, n);
	if(pclose(pipe)!=0)
		throw std::runtime_error("python3 failed: "+name+".py");
	return out;
}

} // namespace QorTest

#endif
