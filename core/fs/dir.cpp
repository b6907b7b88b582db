/*
 * Wraps the POSIX directory calls so that their failures become system_error with the call's name
 * and errno. Both listings share one readdir loop and differ only in their filter; mkpath and
 * rmpath are built from the single-step functions.
 */
#include "core/fs/dir.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include "core/exceptions.h"
#include "core/fs/stat.h"
#include "core/regex.h"

namespace Qor {
namespace FS {

namespace {

void check(int ret, const char* function)
{
	if(ret==-1)
		throw system_error(function, errno);
}

template<typename Keep>
std::vector<std::string> list_entries(const Path& dir, Keep keep)
{
	// The deleter closes the directory on every way out, also when keep or push_back throws.
	std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.str().c_str()), ::closedir);
	if(!d)
		throw system_error("opendir", errno);

	std::vector<std::string> result;
	while(const dirent* e = ::readdir(d.get()))
	{
		std::string name = e->d_name;
		if(name!="." && name!=".." && keep(name))
			result.push_back(name);
	}
	return result;
}

} // namespace

void mkdir(const Path& path, int mode)
{
	check(::mkdir(path.str().c_str(), mode), "mkdir");
}

void mkpath(const Path& path, int mode)
{
	Path prefix;
	for(const std::string& component: path)
	{
		// For a/b/c the prefix is a, then a/b, then a/b/c, so each parent exists before its child
		// is made.
		prefix /= Path(component);
		Stat st = stat(prefix);
		if(!st.exists())
			mkdir(prefix, mode);
		else if(st.get_type()!=DIRECTORY)
			throw not_a_directory(prefix);
	}
}

void rmdir(const Path& path)
{
	check(::rmdir(path.str().c_str()), "rmdir");
}

void rmpath(const Path& path)
{
	// The names are collected and the directory closed before anything is removed, so deletions
	// cannot disturb readdir and the recursion holds no open directories.
	for(const std::string& name: list_files(path))
	{
		// The name as one component: parsing it would read a backslash as a separator and
		// could lead out of the tree.
		Path child = path;
		child.add_component(name);
		// lstat describes a link itself, so a link to a directory goes to unlink().
		if(lstat(child).get_type()==DIRECTORY)
			rmpath(child);
		else
			unlink(child);
	}
	rmdir(path);
}

void unlink(const Path& path)
{
	check(::unlink(path.str().c_str()), "unlink");
}

void rename(const Path& from, const Path& to)
{
	check(::rename(from.str().c_str(), to.str().c_str()), "rename");
}

void chdir(const Path& path)
{
	check(::chdir(path.str().c_str()), "chdir");
}

Path getcwd()
{
	// The 1024 bytes include the terminating zero; a longer path makes getcwd fail with ERANGE.
	char buf[1024];
	if(!::getcwd(buf, sizeof(buf)))
		throw system_error("getcwd", errno);
	return Path(buf);
}

std::vector<std::string> list_files(const Path& dir)
{
	return list_entries(dir, [](const std::string&){ return true; });
}

std::vector<std::string> list_filtered(const Path& dir, const std::string& regex)
{
	Regex re(regex);
	return list_entries(dir, [&re](const std::string& name){ return static_cast<bool>(re.match(name)); });
}

} // namespace FS
} // namespace Qor
