/*
 * Reads and lists files for the shader tests, and builds a module collection from given folders
 * with the built-in modules behind them.
 */
#include "tests/gl/sl/module_files.h"
#include <algorithm>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace QorTest {

std::string read_file(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> list_files(const fs::path& dir, const std::set<std::string>& extensions)
{
	std::vector<fs::path> files;
	if(fs::is_directory(dir))
		for(const auto& e: fs::recursive_directory_iterator(dir))
			if(e.is_regular_file() && extensions.count(e.path().extension().string()))
				files.push_back(e.path());
	// A directory is walked in no specified order; sorting gives the same list on each run.
	std::sort(files.begin(), files.end());
	return files;
}

ModuleFolders::ModuleFolders(const std::vector<std::string>& dirs)
{
	for(const std::string& d: dirs)
		files.add_directory(d, false);
	// QOR_SOURCE_DIR has to be a string literal, since it is joined to the path beside it at
	// compile time.
	files.add_directory(QOR_SOURCE_DIR "/gl/builtin", false);
	collection.add_source(files);
}

} // namespace QorTest
