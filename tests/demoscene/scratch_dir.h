/*
 * Gives a test a uniquely named directory to write input files into and read output from, and
 * deletes it when the object goes out of scope.
 */
#ifndef QOR_TESTS_DEMOSCENE_SCRATCH_DIR_H
#define QOR_TESTS_DEMOSCENE_SCRATCH_DIR_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace QorTest {

/// A directory of its own below the system's temporary directory, removed with its contents.
class ScratchDir
{
private:
	std::filesystem::path dir;

public:
	ScratchDir()
	{
		// mkdtemp replaces the six X's in this string itself, so the real name is known only after
		// the call.
		std::string pattern = (std::filesystem::temp_directory_path()/"qor-demoscene-XXXXXX").string();
		if(!mkdtemp(pattern.data()))
			throw std::runtime_error("mkdtemp");
		dir = pattern;
	}

	~ScratchDir()
	{
		// With an error code a failed removal is ignored; throwing from a destructor would end the
		// program.
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	// A copy would delete the directory while the other object still uses it.
	ScratchDir(const ScratchDir&) = delete;
	ScratchDir& operator=(const ScratchDir&) = delete;

	std::string path(const std::string& name = std::string()) const { return (dir/name).string(); }

	void write(const std::string& name, const std::string& content) const
	{
		std::filesystem::path p = dir/name;
		std::filesystem::create_directories(p.parent_path());
		std::ofstream(p, std::ios::binary) << content;
	}

	std::string read(const std::string& name) const
	{
		// A file that cannot be opened reads as empty.
		std::ifstream in(path(name), std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
};

} // namespace QorTest

#endif
