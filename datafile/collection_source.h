#ifndef QOR_DATAFILE_COLLECTION_SOURCE_H
#define QOR_DATAFILE_COLLECTION_SOURCE_H

#include <memory>
#include <string>
#include <vector>
#include "core/non_copyable.h"

namespace Qor {
namespace IO {
class Base;
class Seekable;
}

namespace DataFile {

class Collection;
class CollectionItemTypeBase;

/// A place where a collection finds named files.  A name the source does not have is no error.
class CollectionSource: private NonCopyable
{
protected:
	CollectionSource() = default;

public:
	virtual ~CollectionSource() = default;

	/// Whether load would produce the item.
	virtual bool is_loadable(const CollectionItemTypeBase& type, const std::string& name) const = 0;
	/// The names this source can deliver for the type, in byte-wise order.
	virtual std::vector<std::string> get_names(const CollectionItemTypeBase& type) const = 0;
	/// Loads the item into the collection when the source has it; does nothing otherwise.
	virtual void load(Collection& coll, const CollectionItemTypeBase& type, const std::string& name) const = 0;
	/// The named file as a stream owned by the caller, or null.
	virtual std::unique_ptr<IO::Seekable> open(const std::string& name) const = 0;

protected:
	/// Parses a stream under a source name and hands it to the type's load_item.
	static void load_stream(Collection& coll, const CollectionItemTypeBase& type, const std::string& name,
		IO::Base& stream, const std::string& source_name);

	/// The keys of a name-ordered map that the type's match_name accepts.
	template<typename Map, typename Type>
	static std::vector<std::string> matching_names(const Map& map, const Type& type)
	{
		std::vector<std::string> names;
		for(const auto& entry: map)
			if(type.match_name(entry.first))
				names.push_back(entry.first);
		return names;
	}
};

} // namespace DataFile
} // namespace Qor

#endif
