#include "demoscene/resources.h"
#include "datafile/builtin_source.h"
#include "demoscene/builtin_files.h"

namespace Qor {
namespace DemoScene {

Resources::Resources():
	GL::Resources(true)
{
	add_source(get_builtins());
}

DataFile::BuiltinSource& Resources::get_builtins()
{
	static DataFile::BuiltinSource* source = nullptr;
	if(!source)
	{
		source = new DataFile::BuiltinSource;
		init_builtin_files(*source);
	}
	return *source;
}

Resources& Resources::get_global()
{
	static Resources instance;
	return instance;
}

} // namespace DemoScene
} // namespace Qor
