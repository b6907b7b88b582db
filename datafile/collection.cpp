/*
 * Resolves names to stored items, making missing ones on demand. A lookup checks the map first,
 * then runs the type's creator and the sources; these leave their result in the map instead of
 * returning it, so success is judged by looking there again. Only then is the fallback asked.
 * Loading one item may request others, so nested requests share a stack of names under way, which
 * turns a circular reference into an exception instead of endless recursion.
 */
#include "datafile/collection.h"
#include <algorithm>
#include "core/io/seekable.h"
#include "datafile/collection_item_type.h"
#include "datafile/collection_source.h"

using namespace std;

namespace Qor {
namespace DataFile {

Collection::Loader::Loader(Collection& c):
	coll(c)
{
	for(const auto& t: coll.types)
		t->add_to_loader(*this);
}


Collection::LoadScope::LoadScope(Collection& c, const string& name):
	coll(c)
{
	coll.loading.push_back(name);
}

Collection::LoadScope::~LoadScope()
{
	coll.loading.pop_back();
}


Collection::Collection() = default;

Collection::~Collection()
{
	sources.clear();
	// Items go before their types: a type's code may still be needed while an item dies.
	items.clear();
	types.clear();
}

void Collection::add_source(CollectionSource& source)
{
	sources.push_back(&source);
}

void Collection::set_fallback(Collection* coll)
{
	// A chain that leads back here would make every lookup of a missing name endless.
	for(const Collection* c=coll; c; c=c->fallback)
		if(c==this)
			throw invalid_argument("Collection::set_fallback");
	fallback = coll;
}

void Collection::add_item(const string& name, const CollectionItemTypeBase* type, const Variant& holder)
{
	auto ins = items.emplace(name, holder);
	if(!ins.second)
		throw key_error(name);

	if(type)
	{
		try
		{
			type->notify_item(name, ins.first->second);
		}
		catch(...)
		{
			// Frees the name again, so a later add under it can succeed.
			items.erase(name);
			throw;
		}
	}
}

Variant* Collection::find_present(const string& name)
{
	auto i = items.find(name);
	return i!=items.end() ? &i->second : nullptr;
}

Variant* Collection::find_item(const string& name, const CollectionItemTypeBase* type)
{
	if(Variant* holder = find_present(name))
		return holder;
	if(!type)
		return nullptr;

	if(create_or_load(name, *type, nullptr))
		return find_present(name);

	if(!fallback)
		return nullptr;
	// Type objects belong to one collection, so the search there needs the fallback's own
	// counterpart. The availability check keeps a stored item of another class from being
	// returned.
	const CollectionItemTypeBase* fb_type = fallback->find_same_type(*type);
	if(!fb_type || fallback->get_availability(name, *fb_type)==Availability::NONE)
		return nullptr;
	return fallback->find_item(name, fb_type);
}

Variant& Collection::get_item(const string& name, const CollectionItemTypeBase* type)
{
	Variant* holder = find_item(name, type);
	// Asked for by code, the name has no file and line to point the user at.
	if(!holder)
		throw key_error(name, "no loaded collection declares it and there is no file of that name");
	return *holder;
}

bool Collection::create_or_load(const string& name, const CollectionItemTypeBase& type, const CollectionSource* only)
{
	// Must precede the scope, which pushes this very name and would make every request look
	// circular.
	check_cycle(name);
	LoadScope scope(*this, name);

	if(type.can_create())
	{
		type.create_item(*this, name);
		if(find_present(name))
			return true;
	}

	// By index: a source may be added while an item loads.
	for(size_t i=0; i<sources.size(); ++i)
		if(!only || sources[i]==only)
		{
			sources[i]->load(*this, type, name);
			if(find_present(name))
				return true;
		}
	return false;
}

void Collection::check_cycle(const string& name) const
{
	// The search starts at the innermost name, and base() of the hit points just after it. With x,
	// a, b, b loading and a requested, the chain starts at a, adds b once because repeated
	// neighbours are skipped, and reads a -> b -> a.
	auto i = std::find(loading.rbegin(), loading.rend(), name);
	if(i==loading.rend())
		return;

	string chain = name;
	for(auto j=i.base(); j!=loading.end(); ++j)
		if(*j!=*(j-1))
			chain += " -> "+*j;
	throw runtime_error("circular reference: "+chain+" -> "+name);
}

Collection::Availability Collection::get_availability(const string& name, const CollectionItemTypeBase& type) const
{
	// A stored name settles the answer: if its item is of another class the result is NONE, and
	// neither sources nor fallback are asked.
	auto i = items.find(name);
	if(i!=items.end())
		return type.check_item_type(i->second) ? Availability::PRESENT : Availability::NONE;

	for(const CollectionSource* s: sources)
		if(s->is_loadable(type, name))
			return Availability::LOADABLE;

	if(fallback)
		if(const CollectionItemTypeBase* fb_type = fallback->find_same_type(type))
			return fallback->get_availability(name, *fb_type);
	return Availability::NONE;
}

const CollectionItemTypeBase* Collection::find_same_type(const CollectionItemTypeBase& type) const
{
	for(const auto& t: types)
		if(t->is_same_type(type))
			return t.get();
	return nullptr;
}

const CollectionItemTypeBase* Collection::find_type_for_item(const Variant& holder) const
{
	for(const auto& t: types)
		if(t->check_item_type(holder))
			return t.get();
	return nullptr;
}

unique_ptr<IO::Seekable> Collection::open_raw(const string& name) const
{
	for(const CollectionSource* s: sources)
		if(unique_ptr<IO::Seekable> stream = s->open(name))
			return stream;
	return nullptr;
}

void Collection::load_items(const CollectionItemTypeBase& type)
{
	for(size_t i=0; i<sources.size(); ++i)
	{
		const CollectionSource* source = sources[i];
		// Tested just before each load, because an earlier item may have pulled this one in, and
		// adding it twice would throw key_error.
		for(const string& name: source->get_names(type))
			if(!find_present(name))
				create_or_load(name, type, source);
	}
}

void Collection::gather_items(vector<const Variant*>* holders, vector<string>* names,
	const CollectionItemTypeBase& type, bool include_sources) const
{
	for(const auto& i: items)
		if(type.check_item_type(i.second))
		{
			if(holders)
				holders->push_back(&i.second);
			if(names)
				names->push_back(i.first);
		}

	if(!names || !include_sources)
		return;

	vector<string> more;
	for(const CollectionSource* s: sources)
		for(string& n: s->get_names(type))
			if(!items.count(n))
				more.push_back(move(n));
	sort(more.begin(), more.end());
	// unique drops only adjacent duplicates, hence the sort: b, a from one source and b from
	// another give a, b.
	more.erase(unique(more.begin(), more.end()), more.end());
	names->insert(names->end(), more.begin(), more.end());
}


void CollectionItemTypeBase::set_keyword(const string& kw)
{
	keyword = kw;
	// Keyword mesh gives the suffix .mesh unless add_suffix ran earlier; a second keyword leaves
	// the suffixes as they are.
	if(suffixes.empty())
		suffixes.push_back("."+kw);
}

bool CollectionItemTypeBase::match_name(const string& name) const
{
	for(const string& s: suffixes)
		if(s.size()<name.size() && name.compare(name.size()-s.size(), s.size(), s)==0)
			return true;
	return false;
}

} // namespace DataFile
} // namespace Qor
