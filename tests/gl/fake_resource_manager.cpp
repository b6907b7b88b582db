// The resource manager calls a resource makes, kept in one table for every manager.
#include "tests/gl/fake_resource_manager.h"
#include <algorithm>
#include <map>
#include <memory>
#include "core/exceptions.h"
#include "gl/error.h"
#include "gl/resource.h"

namespace QorTest {

std::vector<std::string> ManagerLog::calls;
Qor::DataFile::Collection* ManagerLog::collection = nullptr;
std::string ManagerLog::location;

namespace {

// Keyed by the resource's address, with the entries on the heap so that a ManagedResource keeps
// its own address while the table changes.
std::map<const Qor::GL::Resource*, std::unique_ptr<Qor::GL::ResourceManager::ManagedResource>> entries;

} // namespace

void ManagerLog::set_loaded(const Qor::GL::Resource& r, bool loaded)
{
	// Throws std::out_of_range for a resource that was never added.
	entries.at(&r)->loaded = loaded;
}

void ManagerLog::notify_loaded(Qor::GL::Resource& r)
{
	auto& entry = *entries.at(&r);
	entry.loaded = true;
	// Walks a copy, because an observer may add or withdraw observers from inside the callback,
	// which would invalidate iterators of the real list.
	for(Qor::GL::ResourceObserver* o: std::vector<Qor::GL::ResourceObserver*>(entry.observers))
		o->resource_loaded(r);
}

void ManagerLog::notify_removed(Qor::GL::Resource& r)
{
	auto& entry = *entries.at(&r);
	// The list is taken out before the calls, so a callback that unobserves finds nothing to
	// erase. The entry itself stays in the table; only remove_resource drops it.
	std::vector<Qor::GL::ResourceObserver*> observers = std::move(entry.observers);
	entry.observers.clear();
	for(Qor::GL::ResourceObserver* o: observers)
		o->resource_removed(r);
}

std::size_t ManagerLog::count_observers(const Qor::GL::Resource& r)
{
	auto i = entries.find(&r);
	return i!=entries.end() ? i->second->observers.size() : 0;
}

} // namespace QorTest

namespace Qor {
namespace GL {

using QorTest::ManagerLog;
using QorTest::entries;

void ResourceManager::add_resource(Resource& r)
{
	// The resource must already name this manager. A refused call is not logged, as the check
	// comes before the log.
	if(r.get_manager()!=this)
		throw invalid_operation("ResourceManager::add_resource");
	ManagerLog::calls.push_back("add");
	auto entry = std::make_unique<ManagedResource>();
	entry->resource = &r;
	entries[&r] = std::move(entry);
}

void ResourceManager::remove_resource(Resource& r)
{
	ManagerLog::calls.push_back("remove");
	// Logged even when the resource is unknown, unlike a refused add.
	if(!entries.erase(&r))
		throw key_error(std::string("resource"));
}

void ResourceManager::move_resource(Resource& from, Resource& to)
{
	ManagerLog::calls.push_back("move");
	// Only the pointer changes hands: the loaded flag, the observers and references from
	// get_managed_resource survive the move. The old key has to go, or it would keep a null entry.
	auto entry = std::move(entries.at(&from));
	entries.erase(&from);
	entry->resource = &to;
	entries[&to] = std::move(entry);
}

ResourceManager::ManagedResource& ResourceManager::get_managed_resource(const Resource& r)
{
	return *entries.at(&r);
}

bool ResourceManager::is_resource_loaded(const Resource& r)
{
	auto i = entries.find(&r);
	return i!=entries.end() && i->second->loaded;
}

void ResourceManager::set_resource_location(Resource&, DataFile::Collection& coll, const std::string& name)
{
	ManagerLog::calls.push_back("location");
	// Only the address is kept, so the collection must outlive its use through the log.
	ManagerLog::collection = &coll;
	ManagerLog::location = name;
}

void ResourceManager::resource_used(const Resource&)
{
	ManagerLog::calls.push_back("used");
}

void ResourceManager::observe_resource(const Resource& r, ResourceObserver& o)
{
	ManagerLog::calls.push_back("observe");
	entries.at(&r)->observers.push_back(&o);
}

void ResourceManager::unobserve_resource(const Resource& r, ResourceObserver& o)
{
	ManagerLog::calls.push_back("unobserve");
	auto i = entries.find(&r);
	// An unknown resource is ignored here, while observe_resource throws, so an observer may still
	// withdraw after the resource was removed.
	if(i==entries.end())
		return;
	auto& obs = i->second->observers;
	// Drops each occurrence, so an observer that registered twice is gone after one call.
	obs.erase(std::remove(obs.begin(), obs.end(), &o), obs.end());
}

} // namespace GL
} // namespace Qor
