#ifndef QOR_CORE_FS_DIR_H
#define QOR_CORE_FS_DIR_H

#include <stdexcept>
#include <string>
#include <vector>
#include "core/fs/path.h"

namespace Qor {
namespace FS {

/// Something other than a directory stands where a directory is needed; what() is its path.
class not_a_directory: public std::runtime_error
{
public:
	explicit not_a_directory(const Path& path): std::runtime_error(path.str()) { }
};

/// Creates one directory; the umask applies to mode.
void mkdir(const Path& path, int mode);
/// Creates every missing directory along path.
void mkpath(const Path& path, int mode);
/// Removes one empty directory.
void rmdir(const Path& path);
/// Removes a directory tree, depth first; links are removed, never followed.
void rmpath(const Path& path);
void unlink(const Path& path);
void rename(const Path& from, const Path& to);
void chdir(const Path& path);
Path getcwd();

/// Entry names in directory order, without "." and "..".
std::vector<std::string> list_files(const Path& dir);
/// The entry names in which the regular expression finds a match.
std::vector<std::string> list_filtered(const Path& dir, const std::string& regex);

} // namespace FS
} // namespace Qor

#endif
