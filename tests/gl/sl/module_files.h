#ifndef QOR_TESTS_GL_SL_MODULE_FILES_H
#define QOR_TESTS_GL_SL_MODULE_FILES_H

#include <filesystem>
#include <set>
#include <string>
#include <vector>
#include "datafile/collection.h"
#include "datafile/directory_source.h"

namespace QorTest {

/// A file's bytes; empty when it can't be read.
std::string read_file(const std::filesystem::path&);

/** The regular files below a folder, subfolders included, whose extension
is one of those given, sorted by path; none when the folder is missing. */
std::vector<std::filesystem::path> list_files(const std::filesystem::path& dir, const std::set<std::string>& extensions);

/** Shader modules of some folders that import each other and the built-in
modules, which are found last. */
class ModuleFolders
{
private:
	Qor::DataFile::DirectorySource files;
	Qor::DataFile::Collection collection;

public:
	explicit ModuleFolders(const std::vector<std::string>& dirs);

	Qor::DataFile::Collection& get_collection() { return collection; }
};

} // namespace QorTest

#endif
