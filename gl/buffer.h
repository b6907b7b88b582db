#ifndef QOR_GL_BUFFER_H
#define QOR_GL_BUFFER_H

#include <cstdint>
#include <stdexcept>
#include "gl/backends/opengl/opengl_buffer.h"

namespace Qor {
namespace GL {

enum BufferUsage: std::uint32_t
{
	STATIC,
	STREAMING
};

/// An upload needs more room than its buffer has.
class buffer_too_small: public std::logic_error
{
public:
	buffer_too_small(std::uint64_t size, std::uint64_t required);
};

/// A fixed-size block of GPU memory.
class Buffer: public OpenGLBuffer
{
public:
	/// An open write into the mapped buffer; the mapping covers the whole buffer.
	class AsyncTransfer
	{
	private:
		Buffer* buffer = nullptr;
		std::uint64_t offset = 0;
		std::uint64_t size = 0;
		void* address = nullptr;
	public:
		AsyncTransfer() = default;
		AsyncTransfer(Buffer&, std::uint64_t offset, std::uint64_t size);
		AsyncTransfer(AsyncTransfer&&);
		AsyncTransfer& operator=(AsyncTransfer&&);
		~AsyncTransfer();

		void* get_address() const { return address; }
	};

private:
	std::uint64_t size = 0;
	BufferUsage usage = STATIC;
	bool mapped = false;

public:
	Buffer() = default;

	void storage(std::uint64_t size, BufferUsage usage);
	void sub_data(std::uint64_t offset, std::uint64_t size, const void* data);
	void data(const void* data) { sub_data(0, size, data); }
	AsyncTransfer sub_data_async(std::uint64_t offset, std::uint64_t size);
	void* map();
	void unmap();
	void require_size(std::uint64_t n) const;
	std::uint64_t get_size() const { return size; }
	BufferUsage get_usage() const { return usage; }
private:
	void check_range(std::uint64_t offset, std::uint64_t length, const char* name) const;
};

} // namespace GL
} // namespace Qor

#endif
