// The resource manager calls a resource makes, kept in one table for every manager.
#include "tests/gl/fake_resource_manager.h"
#include <map>
#include <memory>
#include "core/exceptions.h"
#include "gl/error.h"
#include "gl/resource.h"

namespace QorTest {

std::vector<std::string> ManagerLog::calls;

namespace {

std::map<const Qor::GL::Resource*, std::unique_ptr<Qor::GL::ResourceManager::ManagedResource>> entries;

} // namespace

void ManagerLog::set_loaded(const Qor::GL::Resource& r, bool loaded)
{
	entries.at(&r)->loaded = loaded;
}

} // namespace QorTest

namespace Qor {
namespace GL {

using QorTest::ManagerLog;
using QorTest::entries;

void ResourceManager::add_resource(Resource& r)
{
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
	if(!entries.erase(&r))
		throw key_error(std::string("resource"));
}

void ResourceManager::move_resource(Resource& from, Resource& to)
{
	ManagerLog::calls.push_back("move");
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

void ResourceManager::set_resource_location(Resource&, DataFile::Collection&, const std::string&)
{
	ManagerLog::calls.push_back("location");
}

void ResourceManager::resource_used(const Resource&)
{
	ManagerLog::calls.push_back("used");
}

} // namespace GL
} // namespace Qor
