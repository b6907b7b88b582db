#ifndef QOR_GL_BUFFER_H
#define QOR_GL_BUFFER_H

#include <cstdint>
#include <stdexcept>
#include "gl/backends/opengl/opengl_buffer.h"

namespace Qor {
namespace GL {

/// What a buffer's data is used for; recorded for the caller.
enum BufferUsage: std::uint32_t
{
	/// Written once, such as mesh data.
	STATIC,
	/// Rewritten often, such as instance data and pixel transfers.
	STREAMING
};

/// An upload needs more bytes than the buffer has.
class buffer_too_small: public std::logic_error
{
public:
	buffer_too_small(std::uint64_t size, std::uint64_t required);
};

/**
One block of GPU memory of fixed size.  Its storage is allocated once; it is
written by range or through a mapping of the whole buffer, and only one
mapping can be open at a time.
*/
class Buffer: public OpenGLBuffer
{
public:
	/// An open write into the mapped buffer; unmaps the buffer when it ends.
	class AsyncTransfer
	{
	private:
		Buffer* buffer;
		std::uint64_t offset;
		std::uint64_t size;
		/// Start of the mapping (byte 0 of the buffer); null after a move away.
		void* address;

	public:
		/// Maps the buffer at once.
		AsyncTransfer(Buffer& buffer, std::uint64_t offset, std::uint64_t size);
		AsyncTransfer(AsyncTransfer&& other) noexcept;
		AsyncTransfer& operator=(AsyncTransfer&& other);
		~AsyncTransfer();

		AsyncTransfer(const AsyncTransfer&) = delete;
		AsyncTransfer& operator=(const AsyncTransfer&) = delete;

		/// Byte 0 of the buffer, not byte get_offset.
		void* get_address() const { return address; }
		std::uint64_t get_offset() const { return offset; }
		std::uint64_t get_size() const { return size; }

	private:
		void allocate();
		void finalize();
	};

private:
	std::uint64_t size = 0;
	BufferUsage usage = STATIC;
	bool mapped = false;

public:
	Buffer() = default;
	Buffer(Buffer&&) = default;
	Buffer(const Buffer&) = delete;
	~Buffer();
	Buffer& operator=(const Buffer&) = delete;

	/** Allocates size bytes once.  std::invalid_argument "Buffer::storage"
	for 0 or a size the GL cannot address; a repeat with the same size does
	nothing, another size raises incompatible_data "Buffer::storage". */
	void storage(std::uint64_t size, BufferUsage usage);

	/** Writes size bytes at offset.  invalid_operation without storage,
	std::out_of_range for a range outside the buffer. */
	void sub_data(std::uint64_t offset, std::uint64_t size, const void* data);
	/// Writes the whole buffer.
	void data(const void* data);
	/// A transfer of the range through a mapping, checked as sub_data.
	AsyncTransfer sub_data_async(std::uint64_t offset, std::uint64_t size);

	/// The whole buffer's bytes; invalid_operation "Buffer::map" without storage or while mapped.
	void* map();
	/// invalid_operation "Buffer::unmap" without storage or while not mapped.
	void unmap();

	/// buffer_too_small unless the buffer has at least n bytes.
	void require_size(std::uint64_t n) const;

	std::uint64_t get_size() const { return size; }
	BufferUsage get_usage() const { return usage; }
	bool is_mapped() const { return mapped; }

private:
	void check_range(std::uint64_t offset, std::uint64_t length, const char* name) const;
};

} // namespace GL
} // namespace Qor

#endif
