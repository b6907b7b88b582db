#ifndef QOR_TESTS_DATAFILE_FIXTURE_FILES_H
#define QOR_TESTS_DATAFILE_FIXTURE_FILES_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include "core/io/base.h"

namespace QorTest {

/// A directory of its own below the system's temporary directory, removed with its contents.
class TempDir
{
private:
	std::filesystem::path dir;

public:
	TempDir()
	{
		std::string pattern = (std::filesystem::temp_directory_path()/"qor-datafile-XXXXXX").string();
		if(!mkdtemp(pattern.data()))
			throw std::runtime_error("mkdtemp");
		dir = pattern;
	}

	~TempDir()
	{
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	TempDir(const TempDir&) = delete;
	TempDir& operator=(const TempDir&) = delete;

	std::string path(const std::string& name = std::string()) const { return (dir/name).string(); }

	std::string write(const std::string& name, const std::string& content) const
	{
		std::string p = path(name);
		std::filesystem::create_directories(std::filesystem::path(p).parent_path());
		std::ofstream(p, std::ios::binary) << content;
		return p;
	}
};

inline std::string read_file(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string read_all(Qor::IO::Base& in)
{
	std::string result;
	char buf[256];
	while(std::size_t n = in.read(buf, sizeof(buf)))
		result.append(buf, n);
	return result;
}

/// The text of the exception that func raises, or "no error".
inline std::string error_of(const std::function<void()>& func)
{
	try
	{
		func();
	}
	catch(const std::exception& e)
	{
		return e.what();
	}
	return "no error";
}

inline bool have_python()
{
	static const bool found = std::system("python3 -c '' 2>/dev/null")==0;
	return found;
}

/// A file of collection_fixtures.json, all of them written by write_fixture.py on first use
/// (one run of python3 for the whole test program).
inline std::string fixture(const std::string& name)
{
	static TempDir dir;
	static const bool written = std::system(("python3 " QOR_DATAFILE_WRITE_FIXTURE " " QOR_DATAFILE_FIXTURE_LIST " "+dir.path()).c_str())==0;
	if(!written)
		throw std::runtime_error("write_fixture.py failed");
	return dir.path(name);
}

} // namespace QorTest

#endif
