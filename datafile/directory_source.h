#ifndef QOR_DATAFILE_DIRECTORY_SOURCE_H
#define QOR_DATAFILE_DIRECTORY_SOURCE_H

#include <string>
#include "core/fs/path.h"
#include "datafile/detail/mapped_source.h"

namespace Qor {
namespace DataFile {

/**
Serves the entries of directories by their plain names.  Each directory is listed once, when it
is added; names asked for are only looked up among the recorded entries, never joined onto a
directory, so no name leads outside the directories.
*/
class DirectorySource: public Internal::MappedSource<FS::Path>
{
public:
	/// Records every entry of the directory; with replace, over entries of the same name recorded earlier.
	void add_directory(const FS::Path& dir, bool replace);

private:
	std::unique_ptr<IO::Seekable> open_entry(const FS::Path&) const override;
	std::string get_source_name(const std::string& name, const FS::Path&) const override;
};

} // namespace DataFile
} // namespace Qor

#endif
