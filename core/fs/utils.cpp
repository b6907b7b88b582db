/*
 * Resolves paths against the real file system: symbolic links, the case of names and programs on
 * the search path. realpath() works through a queue of components, into which link targets are fed
 * back, and path_lookup() passes its first hit through it.
 */
#include "core/fs/utils.h"

#include <cerrno>
#include <deque>
#include <stdexcept>
#include <unistd.h>
#include "core/environment.h"
#include "core/exceptions.h"
#include "core/fs/dir.h"
#include "core/fs/stat.h"
#include "core/string_utils.h"

namespace Qor {
namespace FS {

namespace {

const unsigned max_links = 64;

// Puts the components of p in front of the queue, in order.
void push_front(std::deque<std::string>& queue, const Path& p)
{
	std::deque<std::string>::iterator pos = queue.begin();
	// insert() invalidates the deque's iterators, so the place for the next component is taken
	// from its result.
	for(const std::string& component: p)
		pos = queue.insert(pos, component)+1;
}

} // namespace

Path readlink(const Path& path)
{
	char buf[4096];
	ssize_t len = ::readlink(path.str().c_str(), buf, sizeof(buf));
	if(len==-1)
		throw system_error("readlink", errno);
	// readlink() writes no terminating zero; the length marks the end.
	return Path(std::string(buf, len));
}

Path realpath(const Path& path)
{
	std::deque<std::string> queue;
	push_front(queue, path);
	// Pushed second, the working directory comes to stand before the path's own components.
	if(!path.is_absolute())
		push_front(queue, getcwd());

	Path result;
	unsigned links = 0;
	while(!queue.empty())
	{
		std::string component = queue.front();
		queue.pop_front();
		Path next = result/Path(component);
		if(lstat(next).get_type()==SYMLINK)
		{
			if(++links>max_links)
				throw std::runtime_error("too many symbolic links");
			// result still names the directory that holds the link, so a relative target continues
			// from there, while an absolute one starts with "/" and resets it. With "/a/l"
			// pointing to "../b", ".." climbs from "/a" and the outcome is "/b". The link count
			// ends cycles.
			push_front(queue, readlink(next));
		}
		else
			result = next;
	}

	return result;
}

Path fix_case(const Path& path)
{
	Path result;
	bool searching = true;
	for(const std::string& component: path)
	{
		if(result.empty() && (component=="." || component=="/"))
		{
			result /= Path(component);
			continue;
		}

		if(searching)
		{
			// An exact spelling wins; otherwise the first entry that differs only in case.
			std::string found;
			for(const std::string& entry: list_files(result.empty() ? Path(".") : result))
			{
				if(entry==component)
				{
					found = entry;
					break;
				}
				if(found.empty() && !compare_ignore_case(entry, component))
					found = entry;
			}
			if(!found.empty())
			{
				result /= Path(found);
				continue;
			}
			// Below a component that was not found there is no directory to list, so the rest is
			// appended unchecked.
			searching = false;
		}

		result /= Path(component);
	}

	return result;
}

Path path_lookup(const std::string& name, const std::vector<Path>& dirs)
{
	for(const Path& dir: dirs)
	{
		// An absolute name replaces dir in the join. Only existence is tested, not permission to
		// execute.
		Path candidate = dir/Path(name);
		if(exists(candidate))
			return realpath(candidate);
	}
	return Path();
}

Path path_lookup(const std::string& name)
{
	std::vector<Path> dirs;
	for(const std::string& field: split(getenv("PATH"), ':'))
		dirs.push_back(Path(field));
	return path_lookup(name, dirs);
}

} // namespace FS
} // namespace Qor
