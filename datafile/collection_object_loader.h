#ifndef QOR_DATAFILE_COLLECTION_OBJECT_LOADER_H
#define QOR_DATAFILE_COLLECTION_OBJECT_LOADER_H

#include <typeinfo>
#include "datafile/exceptions.h"
#include "datafile/object_loader.h"

namespace Qor {
namespace DataFile {

class Collection;

/// An object loader that looks items up by name in a collection, which may be absent.
template<typename O, typename C = Collection>
class CollectionObjectLoader: public ObjectLoader<O>
{
public:
	using CollectionType = C;

protected:
	C* coll;

	CollectionObjectLoader(O& o, C* c): ObjectLoader<O>(o), coll(c) { }
	CollectionObjectLoader(O& o, C& c): ObjectLoader<O>(o), coll(&c) { }

public:
	/// The collection; no_collection naming the loaded type when there is none.
	C& get_collection() const
	{
		if(!coll)
			throw no_collection(typeid(O));
		return *coll;
	}
};

} // namespace DataFile
} // namespace Qor

#endif
