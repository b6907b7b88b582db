#ifndef QOR_CORE_FS_UTILS_H
#define QOR_CORE_FS_UTILS_H

#include <string>
#include <vector>
#include "core/fs/path.h"

namespace Qor {
namespace FS {

/// The link's target, at most 4096 bytes of it.
Path readlink(const Path& path);

/// The absolute path with every symbolic link resolved; ".." climbs what is already resolved
/// and missing components are kept as written.  More than 64 links throw std::runtime_error.
Path realpath(const Path& path);

/// The path with each component spelled as in the directory that holds it; from the first
/// component that is found nowhere on, the path stays as written.
Path fix_case(const Path& path);

/// The first existing dir/name, resolved; the empty path when there is none.
Path path_lookup(const std::string& name, const std::vector<Path>& dirs);
/// The same over the directories of PATH.
Path path_lookup(const std::string& name);

} // namespace FS
} // namespace Qor

#endif
