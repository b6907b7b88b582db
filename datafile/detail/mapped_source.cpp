/*
 * Answers a source's queries from the entries map alone; only load and open reach the file itself,
 * through the derived class's open_entry. An unknown name gives false, no action or null, not an
 * exception.
 */
#include "datafile/detail/mapped_source.h"
#include "core/io/seekable.h"
#include "datafile/collection_item_type.h"

namespace Qor {
namespace DataFile {
namespace Internal {

template<typename Entry>
bool MappedSource<Entry>::is_loadable(const CollectionItemTypeBase&, const std::string& name) const
{
	return entries.count(name);
}

template<typename Entry>
std::vector<std::string> MappedSource<Entry>::get_names(const CollectionItemTypeBase& type) const
{
	return matching_names(entries, type);
}

template<typename Entry>
void MappedSource<Entry>::load(Collection& coll, const CollectionItemTypeBase& type, const std::string& name) const
{
	auto i = entries.find(name);
	if(i==entries.end())
		return;
	std::unique_ptr<IO::Seekable> stream = open_entry(i->second);
	// The parser reads from the stream during this call, so the local pointer must own it until
	// load_stream returns.
	load_stream(coll, type, name, *stream, get_source_name(name, i->second));
}

template<typename Entry>
std::unique_ptr<IO::Seekable> MappedSource<Entry>::open(const std::string& name) const
{
	auto i = entries.find(name);
	if(i==entries.end())
		return nullptr;
	return open_entry(i->second);
}

// The members are defined in this file, so another Entry type needs its own instantiation here.
template class MappedSource<std::pair<const char*, std::size_t>>;
template class MappedSource<FS::Path>;

} // namespace Internal
} // namespace DataFile
} // namespace Qor
