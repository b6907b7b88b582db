#include "datafile/directory_source.h"
#include "core/fs/dir.h"
#include "core/io/buffered_file.h"

using namespace std;

namespace Qor {
namespace DataFile {

void DirectorySource::add_directory(const FS::Path& dir, bool replace)
{
	for(const string& name: FS::list_files(dir))
	{
		// One component, taken literally: parsing the name would read '\' as a separator.
		FS::Path path = dir;
		path.add_component(name);
		if(FS::basename(path)!=name)
			continue;
		if(replace)
			entries[name] = path;
		else
			entries.emplace(name, path);
	}
}

unique_ptr<IO::Seekable> DirectorySource::open_entry(const FS::Path& path) const
{
	return make_unique<IO::BufferedFile>(path.str(), IO::READ);
}

string DirectorySource::get_source_name(const string&, const FS::Path& path) const
{
	return path.str();
}

} // namespace DataFile
} // namespace Qor
