#include "gl/sl/module_cache.h"
#include <stdexcept>
#include "core/format.h"
#include "core/io/seekable.h"
#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "gl/resources/resources.h"
#include "gl/sl/parser.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

std::string module_key(const std::string& name)
{
	return name+".glsl";
}

} // namespace

ModuleCache::ModuleCache(DataFile::Collection* c):
	collection(c)
{ }

ModuleCache::ModuleCache(const ModuleCache& other):
	collection(other.collection)
{
	for(const auto& kvp: other.modules)
		modules[kvp.first] = std::make_unique<Module>(*kvp.second);
}

ModuleCache& ModuleCache::operator=(const ModuleCache& other)
{
	if(&other==this)
		return *this;
	std::map<std::string, std::unique_ptr<Module>> copies;
	for(const auto& kvp: other.modules)
		copies[kvp.first] = std::make_unique<Module>(*kvp.second);
	modules.swap(copies);
	return *this;
}

ModuleCache::~ModuleCache() = default;

template<typename S>
Module& ModuleCache::parse_module(S& source, const std::string& name)
{
	std::unique_ptr<Module> module = std::make_unique<Module>();
	Parser parser(this);
	int index = next_source++;

	parsing.insert(name);
	try
	{
		parser.parse(*module, source, name, index);
	}
	catch(...)
	{
		parsing.erase(name);
		throw;
	}
	parsing.erase(name);

	std::unique_ptr<Module>& slot = modules[name];
	slot = std::move(module);
	return *slot;
}

Module& ModuleCache::add_module(const std::string& text, const std::string& name)
{
	return parse_module(text, name);
}

Module& ModuleCache::add_module(IO::Base& io, const std::string& name)
{
	return parse_module(io, name);
}

bool ModuleCache::is_parsing(const std::string& name) const
{
	return parsing.count(module_key(name));
}

Module& ModuleCache::get_module(const std::string& name)
{
	std::string key = module_key(name);
	auto i = modules.find(key);
	if(i!=modules.end())
		return *i->second;
	if(parsing.count(key))
		throw std::runtime_error(format("Circular import of module '%s'", name));

	std::unique_ptr<IO::Base> io;
	if(collection)
		io = collection->open_raw(key);
	else
		io = Resources::get_builtins().open(key);
	if(!io)
		throw std::runtime_error(format("module %s not found", name));

	return add_module(*io, key);
}

} // namespace SL
} // namespace GL
} // namespace Qor
