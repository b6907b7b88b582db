#ifndef QOR_DATAFILE_COLLECTION_H
#define QOR_DATAFILE_COLLECTION_H

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>
#include "core/exceptions.h"
#include "core/non_copyable.h"
#include "core/variant.h"
#include "datafile/loader.h"

namespace Qor {
namespace IO {
class Seekable;
}

namespace DataFile {

class CollectionItemTypeBase;
class CollectionSource;
template<typename T>
class CollectionItemType;
template<typename T>
class LoadableCollectionItemType;

/**
The store of named items.  A request for a name returns the stored item, or makes it with the
type's creator, or asks each source in turn to load it, or takes it from the fallback collection.
Items are held through shared pointers typed with the class they were added as and stay until
the collection is destroyed.  Derived collections register their item types and sources in
their constructors.

The member templates that work with item types (add_type, add, get, find, get_type, extract) are
defined in datafile/collection_item_type.h, which includes this header: code that stores or looks
up items includes that one.
*/
class Collection: private NonCopyable
{
public:
	/// Loads collection files: each registered type declares its items inline under its keyword.
	class Loader: public DataFile::Loader
	{
	private:
		Collection& coll;

	public:
		explicit Loader(Collection& c);

		Collection& get_collection() const { return coll; }
	};

private:
	enum class Availability
	{
		NONE,
		PRESENT,
		LOADABLE
	};

	/// Marks a name as being loaded for as long as the scope lives.
	class LoadScope: private NonCopyable
	{
	private:
		Collection& coll;

	public:
		LoadScope(Collection& c, const std::string& name);
		~LoadScope();
	};

	/// The types that serve requests for one class, worked out at its first request.
	struct TypeChoice
	{
		const std::type_info* item_class = nullptr;
		/// The type registered for exactly the class, or null.
		const CollectionItemTypeBase* exact = nullptr;
		/// The types that own an extractor for the class, in registration order, each with its first one.
		std::vector<std::pair<const CollectionItemTypeBase*, const void*>> extractors;
	};

	template<typename T>
	friend class LoadableCollectionItemType;

	std::vector<std::unique_ptr<CollectionItemTypeBase>> types;
	/// Filled by lookups, emptied when a type is added.
	mutable std::vector<std::unique_ptr<TypeChoice>> choices;
	std::map<std::string, Variant> items;
	std::vector<CollectionSource*> sources;
	Collection* fallback = nullptr;
	/// Names whose loading is under way, outermost first; a request for one of them is a cycle.
	std::vector<std::string> loading;

public:
	Collection();
	virtual ~Collection();

protected:
	/// Registers a type for T and returns it for chained setup; the first type for a T serves lookups.
	template<typename T>
	auto& add_type();

public:
	/// Appends a source; it is not owned and must outlive the collection.
	void add_source(CollectionSource& source);
	/// Sets or clears the collection asked when this one cannot provide an item; not owned.
	void set_fallback(Collection* coll);

	/// Stores an item under a name; key_error when the name is taken.
	template<typename T>
	void add(const std::string& name, std::unique_ptr<T> item);
	/// Stores a holder and notifies its type; a failed notification removes it again.
	void add_item(const std::string& name, const CollectionItemTypeBase* type, const Variant& holder);

	/// The holder of a name, made or loaded when needed, or null.
	Variant* find_item(const std::string& name, const CollectionItemTypeBase* type);
	/// The holder of a name; key_error when there is none.
	Variant& get_item(const std::string& name, const CollectionItemTypeBase* type);

	/// The type that serves requests for T under this name, or null.
	template<typename T>
	const CollectionItemTypeBase* get_type(const std::string& name) const;
	/// The held item as a T; type_mismatch when it is neither a T nor viewable as one.
	template<typename T>
	T* extract(const Variant& holder) const;

	template<typename T>
	T& get(const std::string& name) { return *extract<T>(get_item(name, get_type<T>(name))); }

	template<typename T>
	T* find(const std::string& name)
	{
		const Variant* holder = find_item(name, get_type<T>(name));
		return holder ? extract<T>(*holder) : nullptr;
	}

	/// The registered types, in registration order.
	const std::vector<std::unique_ptr<CollectionItemTypeBase>>& get_types() const { return types; }

	/// The first registered type that accepts the holder, or null.
	const CollectionItemTypeBase* find_type_for_item(const Variant& holder) const;

	/// The named file from the first source that has it, or null.
	std::unique_ptr<IO::Seekable> open_raw(const std::string& name) const;

	/// Loads every item of the type that the sources list.
	void load_items(const CollectionItemTypeBase& type);
	/// The stored items of the type in name order; with include_sources also the names the
	/// sources could deliver, once each, sorted, after the stored ones.
	void gather_items(std::vector<const Variant*>* holders, std::vector<std::string>* names,
		const CollectionItemTypeBase& type, bool include_sources) const;

private:
	template<typename T>
	const TypeChoice& get_choice() const;
	Variant* find_present(const std::string& name);
	/// Makes or loads a missing name: the type's creator, then the given source or every one.
	bool create_or_load(const std::string& name, const CollectionItemTypeBase& type, const CollectionSource* only);
	Availability get_availability(const std::string& name, const CollectionItemTypeBase& type) const;
	/// The first type of this collection that stands for the same item class as type.
	const CollectionItemTypeBase* find_same_type(const CollectionItemTypeBase& type) const;
	/// std::runtime_error naming the cycle when name is being loaded already.
	void check_cycle(const std::string& name) const;
};

} // namespace DataFile
} // namespace Qor

#endif
