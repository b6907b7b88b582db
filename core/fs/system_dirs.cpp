/*
 * Derives the installation's directories from the place of the running program. The three get_sys
 * functions take a copy of the cached program directory, so they can climb from it without
 * changing the cache, and then choose by its last component.
 */
#include "core/fs/system_dirs.h"

#include "core/application.h"
#include "core/exceptions.h"
#include "core/fs/utils.h"

namespace Qor {
namespace FS {

namespace {

Path startup_bin_dir()
{
	const char* command = Application::get_argv0();
	if(!command)
		throw invalid_state("no startup command");
	return get_bin_dir(command);
}

bool is_bin(const std::string& name)
{
	return name=="bin" || name=="sbin";
}

} // namespace

const Path& get_bin_dir(const std::string& argv0)
{
	static std::string cached_argv0;
	static Path cached_dir;
	if(argv0==cached_argv0)
		return cached_dir;

	Path found;
	if(argv0.find('/')==std::string::npos)
		found = path_lookup(argv0);
	if(found.empty())
		found = realpath(Path(argv0));

	// The cache is written only after the lookup, which may throw, so a failure leaves the
	// previous pair in place.
	cached_dir = dirname(found);
	cached_argv0 = argv0;
	return cached_dir;
}

Path get_sys_conf_dir()
{
	Path dir = startup_bin_dir();
	if(!is_bin(dir[-1]))
		return dir;
	dir /= Path("..");
	// "/usr/bin" leads to "/etc", whereas "/usr/local/bin" leads to "/usr/local/etc".
	if(dir[-1]=="usr")
		dir /= Path("..");
	return dir/Path("etc");
}

Path get_sys_data_dir()
{
	Path dir = startup_bin_dir();
	std::string last = dir[-1];
	if(is_bin(last))
		return dir/Path("..")/Path("share")/Path(Application::get_name());
	// In a macOS application bundle, Contents/MacOS holds the program and Contents/Resources its
	// data.
	if(last=="MacOS")
		return dir/Path("..")/Path("Resources");
	return dir;
}

Path get_sys_lib_dir()
{
	Path dir = startup_bin_dir();
	if(is_bin(dir[-1]))
		return dir/Path("..")/Path("lib")/Path(Application::get_name());
	return dir;
}

} // namespace FS
} // namespace Qor
