#ifndef QOR_TOOLS_DETAIL_ATOMIC_FILE_H
#define QOR_TOOLS_DETAIL_ATOMIC_FILE_H

#include <string>

namespace QorTools {

/**
An output file that appears under its name only once it is complete: the bytes
go to a temporary file beside it, which commit renames over the name.  A file
never committed is removed, so a failed run leaves no partial output.
*/
class AtomicFile
{
private:
	std::string path;
	std::string temp_path;
	int fd = -1;

public:
	explicit AtomicFile(const std::string& path);
	AtomicFile(const AtomicFile&) = delete;
	AtomicFile& operator=(const AtomicFile&) = delete;
	~AtomicFile();

	void write(const void* data, std::size_t size);
	void write(const std::string& text) { write(text.data(), text.size()); }
	/// Flushes and renames the temporary file over the final name.
	void commit();
	/// The file descriptor of the temporary file, for libraries that write through stdio.
	int get_fd() const { return fd; }
};

/// Writes a whole file through an AtomicFile.
void write_file_atomically(const std::string& path, const std::string& content);

} // namespace QorTools

#endif
