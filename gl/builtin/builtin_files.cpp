/*
 * Hands two compiled-in file tables, data files and shader library, to a builtin source through
 * one shared loop.
 */
#include "gl/builtin_files.h"
#include "datafile/builtin_source.h"
#include "gl/detail/builtin_table.h"

namespace Qor {
namespace GL {

namespace {

void add_files(DataFile::BuiltinSource& source, const Detail::BuiltinFile* files)
{
	// The row with a null name ends the table and is not added.
	for(; files->name; ++files)
		source.add_object(files->name, files->data, files->size);
}

} // namespace

void init_builtin_data(DataFile::BuiltinSource& source)
{
	add_files(source, Detail::builtin_data_files);
}

void init_shaderlib(DataFile::BuiltinSource& source)
{
	add_files(source, Detail::shaderlib_files);
}

} // namespace GL
} // namespace Qor
