#ifndef QOR_DATAFILE_DETAIL_MAPPED_SOURCE_H
#define QOR_DATAFILE_DETAIL_MAPPED_SOURCE_H

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include "core/fs/path.h"
#include "datafile/collection_source.h"

namespace Qor {
namespace DataFile {
namespace Internal {

/**
The source operations over a map from plain names to what a source keeps of
each file.  A name is there or not, whatever the type asks, and every open
and load opens the file anew.
*/
template<typename Entry>
class MappedSource: public CollectionSource
{
protected:
	std::map<std::string, Entry> entries;

	MappedSource() = default;

	/// A new stream over the entry's file, owned by the caller.
	virtual std::unique_ptr<IO::Seekable> open_entry(const Entry&) const = 0;
	/// The name the entry's file is parsed under.
	virtual std::string get_source_name(const std::string& name, const Entry&) const = 0;

public:
	bool is_loadable(const CollectionItemTypeBase& type, const std::string& name) const override;
	std::vector<std::string> get_names(const CollectionItemTypeBase& type) const override;
	void load(Collection& coll, const CollectionItemTypeBase& type, const std::string& name) const override;
	std::unique_ptr<IO::Seekable> open(const std::string& name) const override;
};

// The entries of the built-in and the directory source; defined beside the template.
extern template class MappedSource<std::pair<const char*, std::size_t>>;
extern template class MappedSource<FS::Path>;

} // namespace Internal
} // namespace DataFile
} // namespace Qor

#endif
