#include "datafile/directory_source.h"
#include "core/fs/dir.h"
#include "core/io/buffered_file.h"
#include "datafile/collection_item_type.h"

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
			files[name] = path;
		else
			files.emplace(name, path);
	}
}

bool DirectorySource::is_loadable(const CollectionItemTypeBase&, const string& name) const
{
	return files.count(name);
}

vector<string> DirectorySource::get_names(const CollectionItemTypeBase& type) const
{
	return matching_names(files, type);
}

void DirectorySource::load(Collection& coll, const CollectionItemTypeBase& type, const string& name) const
{
	auto i = files.find(name);
	if(i==files.end())
		return;
	IO::BufferedFile file(i->second.str(), IO::READ);
	load_stream(coll, type, name, file, i->second.str());
}

unique_ptr<IO::Seekable> DirectorySource::open(const string& name) const
{
	auto i = files.find(name);
	if(i==files.end())
		return nullptr;
	return make_unique<IO::BufferedFile>(i->second.str(), IO::READ);
}

} // namespace DataFile
} // namespace Qor
