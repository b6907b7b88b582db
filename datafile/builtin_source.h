#ifndef QOR_DATAFILE_BUILTIN_SOURCE_H
#define QOR_DATAFILE_BUILTIN_SOURCE_H

#include <cstddef>
#include <string>
#include <utility>
#include "datafile/detail/mapped_source.h"

namespace Qor {
namespace DataFile {

/// Serves named blocks of bytes compiled into the program.  The bytes are not copied.
class BuiltinSource: public Internal::MappedSource<std::pair<const char*, std::size_t>>
{
public:
	/// Records a block under a name, replacing an earlier one; the bytes must outlive the source.
	void add_object(const std::string& name, const char* data, std::size_t size);
	/// Records a NUL-terminated text without its terminator.
	void add_object(const std::string& name, const char* text);

private:
	std::unique_ptr<IO::Seekable> open_entry(const std::pair<const char*, std::size_t>&) const override;
	std::string get_source_name(const std::string& name, const std::pair<const char*, std::size_t>&) const override;
};

} // namespace DataFile
} // namespace Qor

#endif
