#include "gl/resources/resources.h"
#include "datafile/builtin_source.h"
#include "gl/builtin_files.h"

namespace Qor {
namespace GL {

DataFile::BuiltinSource& Resources::get_builtins()
{
	// Both statics are initialised once even when threads race on the first call.
	static DataFile::BuiltinSource builtins;
	static const bool filled = [] {
		init_builtin_data(builtins);
		init_shaderlib(builtins);
		return true;
	}();
	static_cast<void>(filled);
	return builtins;
}

} // namespace GL
} // namespace Qor
