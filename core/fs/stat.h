#ifndef QOR_CORE_FS_STAT_H
#define QOR_CORE_FS_STAT_H

#include <cstdint>
#include <memory>
#include <string>
#include "core/fs/path.h"
#include "core/time_stamp.h"

namespace Qor {
namespace FS {

enum FileType
{
	UNKNOWN,
	REGULAR,
	DIRECTORY,
	SYMLINK
};

class Stat;

namespace Internal {

/// stat64, or lstat64 when follow is false.
Stat status(const Path& path, bool follow);

} // namespace Internal

/// The status of one file-system object; a missing object has every field zero or empty.
class Stat
{
public:
	struct OwnerInfo
	{
		std::uint32_t uid = 0;
		std::uint32_t gid = 0;
	};

private:
	bool present = false;
	FileType type = UNKNOWN;
	std::int64_t size = 0;
	std::int64_t alloc_size = 0;
	Time::TimeStamp mtime;
	mutable std::string owner;
	mutable std::string group;
	std::unique_ptr<OwnerInfo> owner_info;

	friend Stat Internal::status(const Path&, bool);

public:
	Stat() = default;
	Stat(const Stat& other);
	Stat(Stat&&) = default;
	Stat& operator=(const Stat& other);
	Stat& operator=(Stat&&) = default;

	bool exists() const { return present; }
	FileType get_type() const { return type; }
	std::int64_t get_size() const { return size; }
	/// The space the object occupies on disk.
	std::int64_t get_alloc_size() const { return alloc_size; }
	/// Whole seconds only.
	const Time::TimeStamp& get_modify_time() const { return mtime; }
	/// Null for a missing object.
	const OwnerInfo* get_owner_info() const { return owner_info.get(); }
	/// Both names are looked up on the first call of either; unshared Stats only.
	const std::string& get_owner() const;
	const std::string& get_group() const;

private:
	void fill_names() const;
};

/// Follows symbolic links; a missing object is not an error.
Stat stat(const Path& path);
/// Reports a final symbolic link itself.
Stat lstat(const Path& path);
/// A dangling link does not exist.
bool exists(const Path& path);

namespace Internal {

/// The account's name, "None" for uid -1, else the decimal number.
std::string user_name(std::uint32_t uid);
std::string group_name(std::uint32_t gid);

} // namespace Internal

} // namespace FS
} // namespace Qor

#endif
