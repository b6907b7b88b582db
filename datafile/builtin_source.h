#ifndef QOR_DATAFILE_BUILTIN_SOURCE_H
#define QOR_DATAFILE_BUILTIN_SOURCE_H

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include "datafile/collection_source.h"

namespace Qor {
namespace DataFile {

/// Serves named blocks of bytes compiled into the program.  The bytes are not copied.
class BuiltinSource: public CollectionSource
{
private:
	std::map<std::string, std::pair<const char*, std::size_t>> objects;

public:
	/// Records a block under a name, replacing an earlier one; the bytes must outlive the source.
	void add_object(const std::string& name, const char* data, std::size_t size);
	/// Records a NUL-terminated text without its terminator.
	void add_object(const std::string& name, const char* text);

	bool is_loadable(const CollectionItemTypeBase& type, const std::string& name) const override;
	std::vector<std::string> get_names(const CollectionItemTypeBase& type) const override;
	void load(Collection& coll, const CollectionItemTypeBase& type, const std::string& name) const override;
	std::unique_ptr<IO::Seekable> open(const std::string& name) const override;
};

} // namespace DataFile
} // namespace Qor

#endif
