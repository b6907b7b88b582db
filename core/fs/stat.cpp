/*
 * Reads the status of file-system objects into Stat values through the POSIX calls.
 * Internal::status() does the work for both stat() and lstat() and records only the numeric owner
 * ids. The names are fetched from the account databases when a getter first asks, and are then
 * kept in mutable fields of the Stat.
 */
#include "core/fs/stat.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include "core/exceptions.h"
#include "core/format.h"

namespace Qor {
namespace FS {

// The ids are held by a unique_ptr, so a copy gets its own OwnerInfo; names already looked up are
// copied along.
Stat::Stat(const Stat& other):
	present(other.present),
	type(other.type),
	size(other.size),
	alloc_size(other.alloc_size),
	mtime(other.mtime),
	owner(other.owner),
	group(other.group),
	owner_info(other.owner_info ? std::make_unique<OwnerInfo>(*other.owner_info) : nullptr)
{ }

Stat& Stat::operator=(const Stat& other)
{
	// The temporary selects the move assignment, so this does not call itself. If copying throws,
	// the target is still unchanged.
	if(this!=&other)
		*this = Stat(other);
	return *this;
}

void Stat::fill_names() const
{
	// An empty name marks one not yet looked up; without ids both names stay empty.
	if(!owner_info)
		return;
	if(owner.empty())
		owner = Internal::user_name(owner_info->uid);
	if(group.empty())
		group = Internal::group_name(owner_info->gid);
}

const std::string& Stat::get_owner() const
{
	if(owner.empty())
		fill_names();
	return owner;
}

const std::string& Stat::get_group() const
{
	if(group.empty())
		fill_names();
	return group;
}

namespace {

FileType file_type(mode_t mode)
{
	if(S_ISREG(mode))
		return REGULAR;
	if(S_ISDIR(mode))
		return DIRECTORY;
	if(S_ISLNK(mode))
		return SYMLINK;
	// Devices, pipes and sockets share this value with a missing object; Stat::exists() tells them
	// apart.
	return UNKNOWN;
}

} // namespace

namespace Internal {

Stat status(const Path& path, bool follow)
{
	struct stat64 st;
	Stat result;
	int ret = (follow ? ::stat64(path.str().c_str(), &st) : ::lstat64(path.str().c_str(), &st));
	if(ret==-1)
	{
		// errno is saved before later calls can change it. Only ENOENT means missing; other
		// errors, such as ENOTDIR, throw.
		int err = errno;
		if(err!=ENOENT)
			throw system_error(format(follow ? "stat(%s)" : "lstat(%s)", path.str()), err);
		return result;
	}

	result.present = true;
	result.type = file_type(st.st_mode);
	result.size = st.st_size;
	// st_blocks counts units of 512 bytes whatever the file system's block size, so 8 blocks are
	// 4096 bytes.
	result.alloc_size = static_cast<std::int64_t>(st.st_blocks)*512;
	result.mtime = Time::TimeStamp(static_cast<std::int64_t>(st.st_mtime)*1000000);
	result.owner_info = std::make_unique<Stat::OwnerInfo>();
	result.owner_info->uid = st.st_uid;
	result.owner_info->gid = st.st_gid;
	return result;
}

namespace {

// Entries of the account databases; the buffer is the size the lookups are allowed.
template<typename Entry, typename Id, typename Lookup, typename NameOf>
std::string account_name(Id id, Lookup lookup, NameOf name_of)
{
	if(id==static_cast<Id>(-1))
		return "None";
	Entry entry;
	Entry* found = nullptr;
	char buf[1024];
	// An unknown id gives 0 with found null, a buffer that is too small gives an error code; both
	// fall back to the number. The name must be copied out here, as the entry points into buf.
	if(lookup(id, &entry, buf, sizeof(buf), &found)==0 && found)
		return name_of(*found);
	return format("%d", id);
}

} // namespace

std::string user_name(std::uint32_t uid)
{
	return account_name<passwd>(static_cast<uid_t>(uid), ::getpwuid_r, [](const passwd& p){ return std::string(p.pw_name); });
}

std::string group_name(std::uint32_t gid)
{
	return account_name<group>(static_cast<gid_t>(gid), ::getgrgid_r, [](const group& g){ return std::string(g.gr_name); });
}

} // namespace Internal

Stat stat(const Path& path)
{
	return Internal::status(path, true);
}

Stat lstat(const Path& path)
{
	return Internal::status(path, false);
}

bool exists(const Path& path)
{
	// Any failure counts as absent, even a directory that may not be searched, where stat() would
	// throw.
	return ::access(path.str().c_str(), F_OK)==0;
}

} // namespace FS
} // namespace Qor
