/*
 * Writes a file under a temporary name in the target's directory and renames it into place on
 * commit. The descriptor doubles as the state: while it is not negative, the destructor still has
 * a file to close and delete.
 */
#include "tools/detail/atomic_file.h"
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QorTools {

namespace {

std::runtime_error os_error(const std::string& what, const std::string& path)
{
	return std::runtime_error(what+" "+path+": "+std::strerror(errno));
}

} // namespace

AtomicFile::AtomicFile(const std::string& p):
	path(p)
{
	std::vector<char> name(p.begin(), p.end());
	const char suffix[] = ".tmp.XXXXXX";
	// sizeof counts the terminating null, which mkstemp needs.
	name.insert(name.end(), suffix, suffix+sizeof(suffix));
	fd = mkstemp(name.data());
	if(fd<0)
		throw os_error("cannot create a file beside", p);
	temp_path = name.data();
}

AtomicFile::~AtomicFile()
{
	if(fd>=0)
	{
		close(fd);
		unlink(temp_path.c_str());
	}
}

void AtomicFile::write(const void* data, std::size_t size)
{
	const char* bytes = static_cast<const char*>(data);
	// The system may accept fewer bytes than asked, so the rest is tried again.
	while(size)
	{
		ssize_t n = ::write(fd, bytes, size);
		if(n<0 && errno==EINTR)
			continue;
		if(n<=0)
			throw os_error("cannot write", temp_path);
		bytes += n;
		size -= n;
	}
}

void AtomicFile::commit()
{
	// mkstemp makes the file private; outputs are ordinary readable files.
	if(fchmod(fd, 0644)!=0 || close(fd)!=0)
	{
		fd = -1;
		unlink(temp_path.c_str());
		throw os_error("cannot finish", temp_path);
	}
	// The destructor now does nothing, so a failed rename has to delete the file itself.
	fd = -1;
	if(rename(temp_path.c_str(), path.c_str())!=0)
	{
		unlink(temp_path.c_str());
		throw os_error("cannot rename to", path);
	}
}

void write_file_atomically(const std::string& path, const std::string& content)
{
	AtomicFile out(path);
	out.write(content);
	out.commit();
}

} // namespace QorTools
