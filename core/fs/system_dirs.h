#ifndef QOR_CORE_FS_SYSTEM_DIRS_H
#define QOR_CORE_FS_SYSTEM_DIRS_H

#include <string>
#include "core/fs/path.h"

namespace Qor {
namespace FS {

/// The directory of the program started as argv0.  The result is cached for the last argv0
/// asked for; the reference stays valid, its value changes with the next different argv0.
const Path& get_bin_dir(const std::string& argv0);

// The installed layout around the recorded program path: a program in a "bin" or "sbin"
// directory finds its files in the "etc", "share" and "lib" beside it, anything else in its
// own directory.  Before Application::set_startup_info they throw invalid_state.
Path get_sys_conf_dir();
Path get_sys_data_dir();
Path get_sys_lib_dir();

} // namespace FS
} // namespace Qor

#endif
