#ifndef QOR_DATAFILE_OBJECT_LOADER_H
#define QOR_DATAFILE_OBJECT_LOADER_H

#include "datafile/loader.h"

namespace Qor {
namespace DataFile {

/// A loader bound to the object it fills.
template<typename O>
class ObjectLoader: public virtual Loader
{
public:
	using Object = O;

protected:
	O& obj;

	explicit ObjectLoader(O& o): obj(o) { }

public:
	O& get_object() const { return obj; }
};

} // namespace DataFile
} // namespace Qor

#endif
