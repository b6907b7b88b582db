// The test build of the resource manager: entries in a table per manager, no thread.
#include "tests/gl/fake_resource_manager.h"
#include <map>
#include <memory>
#include <stdexcept>
#include "core/exceptions.h"
#include "core/io/seekable.h"
#include "datafile/collection.h"
#include "gl/error.h"

using Qor::GL::Resource;
using Qor::GL::ResourceManager;

namespace {

struct Fake
{
	QorTest::ManagerRecord record;
	std::map<const Resource*, ResourceManager::ManagedResource> entries;
};

std::map<const ResourceManager*, Fake>& fakes()
{
	static std::map<const ResourceManager*, Fake> all;
	return all;
}

ResourceManager::ManagedResource& entry(const ResourceManager* m, const Resource& r)
{
	auto& entries = fakes()[m].entries;
	auto i = entries.find(&r);
	if(i==entries.end())
		throw Qor::key_error(static_cast<const void*>(&r));
	return i->second;
}

} // namespace

namespace Qor {
namespace GL {

void ResourceManager::add_resource(Resource& r)
{
	if(r.get_manager()!=this)
		throw invalid_operation("ResourceManager::add_resource");
	Fake& f = fakes()[this];
	if(f.entries.count(&r))
		throw key_error(static_cast<const void*>(&r));
	f.entries[&r].resource = &r;
	f.record.calls.push_back("add_resource");
}

void ResourceManager::remove_resource(Resource& r)
{
	entry(this, r);
	fakes()[this].entries.erase(&r);
	fakes()[this].record.calls.push_back("remove_resource");
}

void ResourceManager::move_resource(Resource& old_res, Resource& new_res)
{
	if(new_res.get_manager()!=this)
		throw invalid_operation("ResourceManager::move_resource");
	ManagedResource moved = entry(this, old_res);
	moved.resource = &new_res;
	Fake& f = fakes()[this];
	f.entries.erase(&old_res);
	f.entries[&new_res] = moved;
	f.record.calls.push_back("move_resource");
}

ResourceManager::ManagedResource& ResourceManager::get_managed_resource(Resource& r)
{
	return entry(this, r);
}

bool ResourceManager::is_resource_loaded(const Resource& r) const
{
	auto& entries = fakes()[this].entries;
	auto i = entries.find(&r);
	return i!=entries.end() && i->second.state==ManagedResource::LOADED;
}

void ResourceManager::set_resource_location(Resource& r, const DataFile::Collection& coll, const std::string& name)
{
	entry(this, r);
	QorTest::ManagerRecord& rec = fakes()[this].record;
	rec.collection = &coll;
	rec.location = name;
	rec.calls.push_back("set_resource_location");
}

void ResourceManager::resource_used(const Resource&)
{
	fakes()[this].record.calls.push_back("resource_used");
}

} // namespace GL
} // namespace Qor

namespace QorTest {

ManagerRecord& record_of(const ResourceManager& manager)
{
	return fakes()[&manager].record;
}

void load_resource(ResourceManager& manager, Resource& resource)
{
	ManagerRecord& rec = record_of(manager);
	ResourceManager::ManagedResource& e = manager.get_managed_resource(resource);
	if(!rec.collection)
		throw std::runtime_error("no location");
	std::unique_ptr<Qor::IO::Seekable> io = rec.collection->open_raw(rec.location);
	if(!io)
		throw std::runtime_error(rec.location+": open failed");
	rec.sync_steps.clear();
	e.state = ResourceManager::ManagedResource::LOADING;
	try
	{
		std::unique_ptr<Resource::AsyncLoader> loader = resource.load(*io, nullptr);
		if(!loader)
			throw std::logic_error("no loader created");
		do
			rec.sync_steps.push_back(loader->needs_sync());
		while(!loader->process());
	}
	catch(...)
	{
		resource.unload();
		e.state = ResourceManager::ManagedResource::NOT_LOADED;
		throw;
	}
	e.state = ResourceManager::ManagedResource::LOADED;
}

} // namespace QorTest
