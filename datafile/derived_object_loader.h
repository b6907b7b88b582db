#ifndef QOR_DATAFILE_DERIVED_OBJECT_LOADER_H
#define QOR_DATAFILE_DERIVED_OBJECT_LOADER_H

#include <utility>

namespace Qor {
namespace DataFile {

/// A loader B written for a base class of O, extended with the keywords of O.
template<typename O, typename B>
class DerivedObjectLoader: public B
{
public:
	using Object = O;

protected:
	O& obj;

	template<typename... Args>
	explicit DerivedObjectLoader(O& o, Args&&... args): B(o, std::forward<Args>(args)...), obj(o) { }

public:
	O& get_object() const { return obj; }
};

} // namespace DataFile
} // namespace Qor

#endif
