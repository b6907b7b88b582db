#include "demoscene/resources.h"
#include "datafile/builtin_source.h"
#include "demoscene/builtin_files.h"

using namespace std;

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

unique_ptr<Resources>& Resources::global_instance()
{
	static unique_ptr<Resources> instance;
	return instance;
}

Resources& Resources::get_global()
{
	unique_ptr<Resources>& instance = global_instance();
	if(!instance)
		instance = make_unique<Resources>();
	return *instance;
}

void Resources::release_global()
{
	global_instance().reset();
}

} // namespace DemoScene
} // namespace Qor
