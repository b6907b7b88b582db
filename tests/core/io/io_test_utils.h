#ifndef QOR_TESTS_CORE_IO_IO_TEST_UTILS_H
#define QOR_TESTS_CORE_IO_IO_TEST_UTILS_H

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <gtest/gtest.h>

namespace IOTest {

/// A directory of its own per test, removed with everything in it afterwards.
class TempDir
{
private:
	std::string path;

public:
	TempDir()
	{
		char tmpl[] = "/tmp/qor-io-XXXXXX";
		path = mkdtemp(tmpl);
	}

	~TempDir()
	{
		std::string cmd = "rm -rf '"+path+"'";
		EXPECT_EQ(0, std::system(cmd.c_str()));
	}

	std::string operator/(const std::string& name) const { return path+"/"+name; }
};

inline std::string read_file(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& data)
{
	std::ofstream out(path, std::ios::binary);
	out<<data;
}

/// Runs f and expects an exception of type E whose what() is text.
template<typename E, typename F>
void expect_error(F&& f, const std::string& text)
{
	try
	{
		f();
		ADD_FAILURE()<<"no exception, expected "<<text;
	}
	catch(const E& e)
	{
		EXPECT_EQ(text, e.what());
	}
}

} // namespace IOTest

#endif
