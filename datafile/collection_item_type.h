#ifndef QOR_DATAFILE_COLLECTION_ITEM_TYPE_H
#define QOR_DATAFILE_COLLECTION_ITEM_TYPE_H

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>
#include "core/exceptions.h"
#include "core/non_copyable.h"
#include "core/variant.h"
#include "datafile/collection.h"
#include "datafile/loader_action.h"
#include "datafile/loader_argument.h"

namespace Qor {
namespace DataFile {

class Parser;

/**
One registered type of item: the keyword that declares it in collection files, the name
suffixes that mark its files, and extractors that view its items as base classes.
*/
class CollectionItemTypeBase: private NonCopyable
{
public:
	class ExtractorBase
	{
	public:
		virtual ~ExtractorBase() = default;
	};

	/// Views a held item as a B.
	template<typename B>
	class Extractor: public ExtractorBase
	{
	public:
		virtual B* extract(const Variant& holder) const = 0;
	};

protected:
	std::string keyword;
	std::vector<std::string> suffixes;
	std::vector<std::unique_ptr<ExtractorBase>> extractors;

	CollectionItemTypeBase() = default;

public:
	virtual ~CollectionItemTypeBase() = default;

	/// Whether other stands for this type's item class (or a type derived from it).
	virtual bool is_same_type(const CollectionItemTypeBase& other) const = 0;
	/// Whether the holder holds exactly a shared pointer to this type's item class.
	virtual bool check_item_type(const Variant& holder) const = 0;
	/// Registers the keyword action for collection files.
	virtual void add_to_loader(Collection::Loader& loader) const = 0;
	virtual bool can_create() const = 0;
	/// Makes the item with the creator and adds it; a declining creator adds nothing.
	virtual void create_item(Collection& coll, const std::string& name) const = 0;
	/// Loads the item from the parser and adds it.
	virtual void load_item(Collection& coll, Parser& parser, const std::string& name) const = 0;
	/// Calls the notify callbacks for a holder just stored.
	virtual void notify_item(const std::string& name, const Variant& holder) const = 0;

	/// Stores the keyword; without a suffix yet, "." and the keyword becomes the suffix.
	void set_keyword(const std::string& kw);
	void add_suffix(const std::string& suffix) { suffixes.push_back(suffix); }
	/// Whether name ends with one of the suffixes and is longer than it.
	bool match_name(const std::string& name) const;

	const std::string& get_keyword() const { return keyword; }
	const std::vector<std::string>& get_suffixes() const { return suffixes; }
	const std::vector<std::unique_ptr<ExtractorBase>>& get_extractors() const { return extractors; }

	/// The first extractor for B, or null.
	template<typename B>
	const Extractor<B>* get_extractor() const
	{
		for(const auto& e: extractors)
			if(const auto* x = dynamic_cast<const Extractor<B>*>(e.get()))
				return x;
		return nullptr;
	}
};

namespace Internal {

template<typename T, typename = void>
constexpr bool has_loader = false;

template<typename T>
constexpr bool has_loader<T, std::void_t<typename T::Loader>> = true;

/// Items that can be created empty and filled by their nested Loader.
template<typename T>
constexpr bool is_loadable_item = has_loader<T> && std::is_default_constructible_v<T>;

template<typename L, typename = void>
struct LoaderCollectionType
{
	using Type = Collection;
};

/// A loader written for a derived collection names it as its CollectionType.
template<typename L>
struct LoaderCollectionType<L, std::void_t<typename L::CollectionType>>
{
	using Type = typename L::CollectionType;
};

} // namespace Internal

/// The item type of class T, with an optional creator and notify callbacks.
template<typename T>
class CollectionItemType: public CollectionItemTypeBase
{
public:
	using Creator = std::function<std::unique_ptr<T>(const std::string&)>;
	using Notify = std::function<void(const std::string&, T&)>;

	/// Views an item of this type as a B.
	template<typename B>
	class Extractor: public CollectionItemTypeBase::Extractor<B>
	{
	public:
		B* extract(const Variant& holder) const override { return holder.value<std::shared_ptr<T>>().get(); }
	};

private:
	Creator creator;
	std::vector<Notify> notify;

public:
	CollectionItemType& set_keyword(const std::string& kw)
	{
		CollectionItemTypeBase::set_keyword(kw);
		return *this;
	}

	CollectionItemType& add_suffix(const std::string& suffix)
	{
		CollectionItemTypeBase::add_suffix(suffix);
		return *this;
	}

	template<typename B>
	CollectionItemType& add_base()
	{
		static_assert(std::is_base_of_v<B, T>, "add_base needs a base class of the item");
		extractors.push_back(std::make_unique<Extractor<B>>());
		return *this;
	}

	/// Replaces the creator; it may return null to decline.
	CollectionItemType& set_creator(Creator c)
	{
		creator = std::move(c);
		return *this;
	}

	CollectionItemType& add_notify(Notify n)
	{
		notify.push_back(std::move(n));
		return *this;
	}

	const std::vector<Notify>& get_notify_funcs() const { return notify; }

	bool is_same_type(const CollectionItemTypeBase& other) const override
	{
		return dynamic_cast<const CollectionItemType<T>*>(&other);
	}

	bool check_item_type(const Variant& holder) const override { return holder.check_type<std::shared_ptr<T>>(); }

	void add_to_loader(Collection::Loader&) const override { }

	bool can_create() const override { return static_cast<bool>(creator); }

	void create_item(Collection& coll, const std::string& name) const override
	{
		if(!creator)
			throw std::runtime_error("no creator");
		if(std::unique_ptr<T> item = creator(name))
			coll.add(name, std::move(item));
	}

	void load_item(Collection&, Parser&, const std::string&) const override
	{
		throw std::runtime_error("this type cannot be loaded");
	}

	void notify_item(const std::string& name, const Variant& holder) const override
	{
		std::shared_ptr<T> item = holder.value<std::shared_ptr<T>>();
		for(const Notify& n: notify)
			n(name, *item);
	}
};

/// The item type of a class that its nested Loader fills from data files.
template<typename T>
class LoadableCollectionItemType: public CollectionItemType<T>
{
private:
	/// Declares an item inline in a collection file: keyword, name, and its statements below.
	class InlineAction: public LoaderAction
	{
	public:
		void execute(Loader& ldr, const Statement& st) const override
		{
			load_inline(ldr, LoaderArgument<std::string>::read(st.args, 0));
		}

		void execute(Loader& ldr, const ArgumentStore& store) const override
		{
			load_inline(ldr, store.get<std::string>(0));
		}

		std::string get_signature() const override { return "s"; }
	};

public:
	void add_to_loader(Collection::Loader& loader) const override
	{
		loader.add(this->keyword, new InlineAction);
	}

	void load_item(Collection& coll, Parser& parser, const std::string& name) const override
	{
		auto item = std::make_unique<T>();
		{
			typename T::Loader ldr = make_loader(*item, coll);
			ldr.load(parser);
		}
		coll.add(name, std::move(item));
	}

private:
	static typename T::Loader make_loader(T& item, Collection& coll)
	{
		using L = typename T::Loader;
		using C = typename Internal::LoaderCollectionType<L>::Type;
		if constexpr(std::is_constructible_v<L, T&, C&>)
			return L(item, dynamic_cast<C&>(coll));
		else
			return L(item);
	}

	static void load_inline(Loader& ldr, const std::string& name)
	{
		if(name.empty())
			throw invalid_state("missing name");
		Collection& coll = dynamic_cast<Collection::Loader&>(ldr).get_collection();
		Collection::LoadScope scope(coll, name);
		auto item = std::make_unique<T>();
		{
			typename T::Loader sub = make_loader(*item, coll);
			sub.set_source(name);
			ldr.load_sub(sub);
		}
		coll.add(name, std::move(item));
	}
};

// Collection's templates that need the item types.

template<typename T>
auto& Collection::add_type()
{
	using Type = std::conditional_t<Internal::is_loadable_item<T>, LoadableCollectionItemType<T>, CollectionItemType<T>>;
	auto type = std::make_unique<Type>();
	Type& ref = *type;
	types.push_back(std::move(type));
	choices.clear();
	return ref;
}

template<typename T>
const Collection::TypeChoice& Collection::get_choice() const
{
	// Requests name few classes; the identity of their type_info settles almost every one.
	for(const auto& c: choices)
		if(c->item_class==&typeid(T))
			return *c;
	for(const auto& c: choices)
		if(*c->item_class==typeid(T))
			return *c;

	auto choice = std::make_unique<TypeChoice>();
	choice->item_class = &typeid(T);
	for(const auto& t: types)
	{
		if(!choice->exact && dynamic_cast<const CollectionItemType<T>*>(t.get()))
			choice->exact = t.get();
		if(const auto* extractor = t->template get_extractor<T>())
			choice->extractors.emplace_back(t.get(), extractor);
	}
	choices.push_back(std::move(choice));
	return *choices.back();
}

template<typename T>
void Collection::add(const std::string& name, std::unique_ptr<T> item)
{
	if(!item)
		throw std::invalid_argument("Collection::add(item)");
	Variant holder(std::shared_ptr<T>(std::move(item)));
	add_item(name, get_type<T>(name), holder);
}

template<typename T>
const CollectionItemTypeBase* Collection::get_type(const std::string& name) const
{
	const TypeChoice& choice = get_choice<T>();
	if(choice.exact)
		return choice.exact;
	if(choice.extractors.empty())
		return nullptr;
	if(!name.empty())
		for(const auto& e: choice.extractors)
			if(e.first->match_name(name))
				return e.first;
	return choice.extractors.back().first;
}

template<typename T>
T* Collection::extract(const Variant& holder) const
{
	if(holder.check_type<std::shared_ptr<T>>())
		return holder.value<std::shared_ptr<T>>().get();

	// Only the types with an extractor for T can give one.
	for(const auto& e: get_choice<T>().extractors)
		if(e.first->check_item_type(holder))
		{
			if(T* item = static_cast<const CollectionItemTypeBase::Extractor<T>*>(e.second)->extract(holder))
				return item;
			break;
		}

	throw type_mismatch(typeid(std::shared_ptr<T>), holder.type());
}

} // namespace DataFile
} // namespace Qor

#endif
