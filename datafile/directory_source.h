#ifndef QOR_DATAFILE_DIRECTORY_SOURCE_H
#define QOR_DATAFILE_DIRECTORY_SOURCE_H

#include <map>
#include <string>
#include "core/fs/path.h"
#include "datafile/collection_source.h"

namespace Qor {
namespace DataFile {

/**
Serves the entries of directories by their plain names.  Each directory is listed once, when it
is added; names asked for are only looked up among the recorded entries, never joined onto a
directory, so no name leads outside the directories.
*/
class DirectorySource: public CollectionSource
{
private:
	std::map<std::string, FS::Path> files;

public:
	/// Records every entry of the directory; with replace, over entries of the same name recorded earlier.
	void add_directory(const FS::Path& dir, bool replace);

	bool is_loadable(const CollectionItemTypeBase& type, const std::string& name) const override;
	std::vector<std::string> get_names(const CollectionItemTypeBase& type) const override;
	void load(Collection& coll, const CollectionItemTypeBase& type, const std::string& name) const override;
	std::unique_ptr<IO::Seekable> open(const std::string& name) const override;
};

} // namespace DataFile
} // namespace Qor

#endif
