/*
 * Registers the entries of the built-in file table with a source in table order, stopping at the
 * entry whose name is null.
 */
#include "demoscene/builtin_files.h"
#include "datafile/builtin_source.h"
#include "demoscene/detail/builtin_table.h"

namespace Qor {
namespace DemoScene {

void init_builtin_files(DataFile::BuiltinSource& source)
{
	for(const Internal::BuiltinFile* f=Internal::builtin_data_files; f->name; ++f)
		source.add_object(f->name, f->data, f->size);
}

} // namespace DemoScene
} // namespace Qor
