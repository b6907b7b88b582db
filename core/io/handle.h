#ifndef QOR_CORE_IO_HANDLE_H
#define QOR_CORE_IO_HANDLE_H

namespace Qor {
namespace IO {

/// The descriptor of a descriptor-backed stream; -1 means none. Copying never duplicates and
/// destroying never closes the descriptor: that is the owning stream's business.
class Handle
{
private:
	int fd = -1;

public:
	Handle() = default;

	explicit operator bool() const { return fd!=-1; }
	int& operator*() { return fd; }
	int operator*() const { return fd; }
};

} // namespace IO
} // namespace Qor

#endif
