#ifndef QOR_DATAFILE_DYNAMIC_OBJECT_LOADER_H
#define QOR_DATAFILE_DYNAMIC_OBJECT_LOADER_H

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include "core/type_registry.h"
#include "datafile/exceptions.h"
#include "datafile/loader.h"
#include "datafile/symbol.h"

namespace Qor {
namespace DataFile {

class Collection;

/**
How the registry entry of class U builds U's loader for a dynamic object loader over collection
type C.  By default U::Loader takes the object and the collection, and a missing collection is
no_collection naming U; a U::Loader that takes only the object gets only that.  A family whose
classes load otherwise specialises it for them.
*/
template<typename U, typename C>
struct DynamicObjectLoaderFactory
{
	static std::unique_ptr<Loader> make_loader(U& object, C* coll)
	{
		// A class whose loader needs no collection loads without one.
		if constexpr(!std::is_constructible_v<typename U::Loader, U&, C&>)
			return std::make_unique<typename U::Loader>(object);
		else
		{
			if(!coll)
				throw no_collection(typeid(U));
			return std::make_unique<typename U::Loader>(object, *coll);
		}
	}
};

/**
Loads a polymorphic T whose concrete class a "type" statement names.  The registry maps type
names to classes; the chosen class's own Loader then handles the other keywords as an
auxiliary loader.  The object is owned until store_object hands it to a collection.
*/
template<typename T, typename C = Collection>
class DynamicObjectLoader: public Loader
{
public:
	/// Creates the object and the loader of the registered class U.
	struct CreateObject
	{
		template<typename U>
		void operator()(const std::string&, DynamicObjectLoader& ldr) const { ldr.template create<U>(); }
	};

	using TypeRegistry = Qor::TypeRegistry<CreateObject, DynamicObjectLoader&>;

protected:
	C* coll;
	std::unique_ptr<T> object;
	std::unique_ptr<Loader> obj_loader;
	std::function<void(C&, const std::string&, std::unique_ptr<T>)> store_func;

	explicit DynamicObjectLoader(C* c): coll(c)
	{
		static ActionMap shared_actions;
		set_actions(shared_actions);
	}

	void init_actions() override
	{
		add("type", &DynamicObjectLoader::type);
	}

	virtual void type(const Symbol& name)
	{
		if(obj_loader)
			throw std::logic_error("duplicate type statement");
		get_type_registry().invoke(name.name, *this);
	}

	virtual const TypeRegistry& get_type_registry() const = 0;

public:
	/// Hands the object to the collection under a name, as an item of its concrete class.
	void store_object(C& collection, const std::string& name)
	{
		if(!store_func)
			throw std::logic_error("no store function");
		auto store = std::move(store_func);
		store_func = nullptr;
		store(collection, name, std::move(object));
	}

private:
	template<typename U>
	void create()
	{
		object = std::make_unique<U>();
		obj_loader = DynamicObjectLoaderFactory<U, C>::make_loader(static_cast<U&>(*object), coll);
		add_auxiliary_loader(*obj_loader);
		store_func = [](C& c, const std::string& name, std::unique_ptr<T> obj) {
			c.add(name, std::unique_ptr<U>(static_cast<U*>(obj.release())));
		};
	}
};

} // namespace DataFile
} // namespace Qor

#endif
