#include "gl/sl/module_cache.h"
#include <mutex>
#include <stdexcept>
#include <vector>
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

/** What parsing a built-in module added to a cache: the module, the modules
that its imports parsed, and the next free source index. */
struct BuiltinParse
{
	std::vector<std::pair<std::string, std::shared_ptr<const Module>>> modules;
	int next_source = 0;
};

/* Built-in modules are fixed text, so a parse depends only on the source
index it starts at and the modules known at that moment.  Every compile
imports the same few of them; keeping the parses saves most of set_source. */
std::mutex builtin_mutex;
std::map<std::string, BuiltinParse> builtin_parses;

} // namespace

module_not_found::module_not_found(const std::string& module):
	std::runtime_error(format("module %s not found", module))
{ }

module_not_found::module_not_found(const Location& loc, const module_not_found& inner):
	std::runtime_error(format("%s:%d: %s", loc.name, loc.line, inner.what())),
	located(true)
{ }


ModuleCache::ModuleCache(DataFile::Collection* c):
	collection(c)
{ }

ModuleCache::ModuleCache(const ModuleCache& other):
	collection(other.collection)
{
	for(const auto& kvp: other.modules)
		modules[kvp.first] = std::make_shared<Module>(*kvp.second);
}

ModuleCache& ModuleCache::operator=(const ModuleCache& other)
{
	if(&other==this)
		return *this;
	std::map<std::string, std::shared_ptr<const Module>> copies;
	for(const auto& kvp: other.modules)
		copies[kvp.first] = std::make_shared<Module>(*kvp.second);
	modules.swap(copies);
	return *this;
}

ModuleCache::~ModuleCache() = default;

template<typename S>
Module& ModuleCache::parse_module(S& source, const std::string& name)
{
	std::shared_ptr<Module> module = std::make_shared<Module>();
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

	modules[name] = module;
	return *module;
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

const Module& ModuleCache::get_module(const std::string& name)
{
	std::string key = module_key(name);
	auto i = modules.find(key);
	if(i!=modules.end())
		return *i->second;
	if(parsing.count(key))
		throw std::runtime_error(format("Circular import of module '%s'", name));

	if(!collection)
		return parse_builtin(key);

	std::unique_ptr<IO::Base> io = collection->open_raw(key);
	if(!io)
		throw module_not_found(name);
	return add_module(*io, key);
}

const Module& ModuleCache::parse_builtin(const std::string& key)
{
	/* Other names cannot change what the import chain of a built-in module
	finds, and a key per main source name would keep parses without end. */
	DataFile::BuiltinSource& files = Resources::get_builtins();
	std::string situation = format("%s %d", key, next_source);
	for(const auto& kvp: modules)
		if(files.open(kvp.first))
			situation += " "+kvp.first;
	situation += " |";
	for(const std::string& p: parsing)
		if(files.open(p))
			situation += " "+p;

	{
		std::lock_guard<std::mutex> lock(builtin_mutex);
		auto i = builtin_parses.find(situation);
		if(i!=builtin_parses.end())
		{
			for(const auto& kvp: i->second.modules)
				modules[kvp.first] = kvp.second;
			next_source = i->second.next_source;
			return *modules[key];
		}
	}

	std::unique_ptr<IO::Base> io = files.open(key);
	if(!io)
		throw module_not_found(key.substr(0, key.size()-5));

	std::map<std::string, std::shared_ptr<const Module>> known = modules;
	const Module& module = add_module(*io, key);

	BuiltinParse parse;
	for(const auto& kvp: modules)
		if(!known.count(kvp.first))
			parse.modules.push_back(kvp);
	parse.next_source = next_source;
	std::lock_guard<std::mutex> lock(builtin_mutex);
	builtin_parses.emplace(situation, std::move(parse));
	return module;
}

} // namespace SL
} // namespace GL
} // namespace Qor
