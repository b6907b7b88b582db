#ifndef QOR_GL_SL_MODULE_CACHE_H
#define QOR_GL_SL_MODULE_CACHE_H

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include "gl/sl/errors.h"
#include "gl/sl/stage.h"

namespace Qor {
namespace IO {
class Base;
}

namespace DataFile {
class Collection;
}

namespace GL {
namespace SL {

/** An import that no source holds: "module %s not found", preceded by the
importing source and line once the parse of that import has added them. */
class module_not_found: public std::runtime_error
{
private:
	bool located = false;

public:
	explicit module_not_found(const std::string& module);
	module_not_found(const Location&, const module_not_found&);
	virtual ~module_not_found() = default;

	bool is_located() const { return located; }
};

/** Parses modules and keeps them by name, so that a module imported several
times is parsed once.  Hands out the source indices, 1 for the first module
parsed. */
class ModuleCache
{
private:
	DataFile::Collection* collection;
	/** Built-in modules may be shared with other caches; they are never changed. */
	std::map<std::string, std::shared_ptr<const Module>> modules;
	int next_source = 1;
	/** Keys of the modules being parsed; an import of one of them is a cycle. */
	std::set<std::string> parsing;

public:
	/** Imports come from the collection, or from the built-in files without one. */
	explicit ModuleCache(DataFile::Collection* = nullptr);
	ModuleCache(const ModuleCache&);
	ModuleCache& operator=(const ModuleCache&);
	~ModuleCache();

	Module& add_module(const std::string& text, const std::string& name);
	Module& add_module(IO::Base&, const std::string& name);
	/** The module of an import statement, parsed on first request.  A
	built-in module parsed in the same situation before, by any cache, is
	reused. */
	const Module& get_module(const std::string& name);
	/** Whether the module of an import statement is being parsed right now. */
	bool is_parsing(const std::string& name) const;

private:
	template<typename S>
	Module& parse_module(S& source, const std::string& name);
	const Module& parse_builtin(const std::string& key);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
