#ifndef QOR_CORE_IO_FILE_H
#define QOR_CORE_IO_FILE_H

#include <string>
#include "core/io/detail/descriptor_stream.h"

namespace Qor {
namespace IO {

/// How opening for writing treats the file.
enum CreateMode: int
{
	C_NONE = 0,
	CREATE = 1,
	TRUNCATE = 2,
	EXCLUSIVE = 4
};

inline CreateMode operator|(CreateMode m, CreateMode n)
{ return static_cast<CreateMode>(static_cast<int>(m)|static_cast<int>(n)); }

/// A seekable stream over one file descriptor, open from construction to destruction.
class File: public Internal::DescriptorStream<Seekable>
{
public:
	/// Opens the path; file_not_found, file_already_exists or system_error "open(path)" on failure.
	File(const std::string& path, Mode mode = READ, CreateMode create = CREATE|TRUNCATE);

	/// Emits signal_flush_required so layers above write out, then closes the descriptor.
	~File() override;

protected:
	/// Transfers of 0 bytes return 0 without a system call.
	std::size_t do_write(const char* buf, std::size_t size) override;
	std::size_t do_read(char* buf, std::size_t size) override;

public:
	SeekOffset seek(SeekOffset offset, SeekType type) override;
	SeekOffset tell() const override;

	/// Lets layers above write out, then fsync; returns fsync's result.
	int sync();
};

} // namespace IO
} // namespace Qor

#endif
