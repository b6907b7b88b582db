#ifndef QOR_TESTS_GL_SEQUENCE_PYTHON_ORACLE_H
#define QOR_TESTS_GL_SEQUENCE_PYTHON_ORACLE_H

#include <cstdio>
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

} // namespace QorTest

#endif
