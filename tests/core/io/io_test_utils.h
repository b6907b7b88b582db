#ifndef QOR_TESTS_CORE_IO_IO_TEST_UTILS_H
#define QOR_TESTS_CORE_IO_IO_TEST_UTILS_H

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/io/base.h"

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

/// What one read of up to n bytes from in returns.
inline std::string read_n(Qor::IO::Base& in, std::size_t n)
{
	std::string data(n, '\0');
	data.resize(in.read(&data[0], n));
	return data;
}

inline void write_file(const std::string& path, const std::string& data)
{
	std::ofstream out(path, std::ios::binary);
	out<<data;
}

/// A writable stream that records every write it gets, takes at most `room` bytes in total,
/// and throws "disk full" when told to.
class Sink: public Qor::IO::Base
{
public:
	std::vector<std::string> writes;
	std::size_t room = static_cast<std::size_t>(-1);
	bool throws = false;

	Sink() { mode = Qor::IO::WRITE; }

	void set_block(bool) override { }
	void set_inherit(bool) override { }
	const Qor::IO::Handle& get_handle(Qor::IO::Mode) override { throw Qor::unsupported("Sink::get_handle"); }

protected:
	std::size_t do_read(char*, std::size_t) override { return 0; }

	std::size_t do_write(const char* buf, std::size_t size) override
	{
		if(throws)
			throw std::runtime_error("disk full");
		size = std::min(size, room);
		room -= size;
		writes.emplace_back(buf, size);
		return size;
	}
};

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
