/*
 * Guards a fixed-size GPU buffer by checking sizes, ranges and the mapping state before passing
 * work to OpenGLBuffer. Storage must come first, since a size of 0 stands for a buffer without it.
 * An AsyncTransfer holds the buffer's one mapping, and its non-null address is the duty to unmap.
 */
#include "gl/buffer.h"
#include <cstddef>
#include <limits>
#include "core/format.h"
#include "gl/backends/opengl/opengl_pipeline_state.h"
#include "gl/error.h"

namespace Qor {
namespace GL {

buffer_too_small::buffer_too_small(std::uint64_t size, std::uint64_t required):
	std::logic_error(format("buffer has %d bytes; %d required", size, required))
{ }

Buffer::~Buffer()
{
	OpenGLPipelineState::forget_object(this);
}

void Buffer::storage(std::uint64_t s, BufferUsage u)
{
	// The GL takes sizes and offsets as signed pointer-sized values.
	if(s==0 || s>static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()))
		throw std::invalid_argument("Buffer::storage");
	if(size)
	{
		if(s!=size)
			throw incompatible_data("Buffer::storage");
		// The usage of a repeated call is ignored; the first one stays.
		return;
	}
	allocate(s);
	// Set only after allocate returns, so if that throws, the buffer still counts as having no
	// storage.
	size = s;
	usage = u;
}

// With 100 bytes, offset 90 and length 20 fail because only 10 remain; offset 100 with length 0
// passes.
void Buffer::check_range(std::uint64_t offset, std::uint64_t length, const char* name) const
{
	if(!size)
		throw invalid_operation(name);
	// Compared without adding, so that no sum can wrap.
	if(offset>size || length>size-offset)
		throw std::out_of_range(name);
}

void Buffer::sub_data(std::uint64_t offset, std::uint64_t length, const void* d)
{
	check_range(offset, length, "Buffer::sub_data");
	OpenGLBuffer::sub_data(offset, length, d);
}

void Buffer::data(const void* d)
{
	sub_data(0, size, d);
}

Buffer::AsyncTransfer Buffer::sub_data_async(std::uint64_t offset, std::uint64_t length)
{
	check_range(offset, length, "Buffer::sub_data_async");
	return AsyncTransfer(*this, offset, length);
}

void* Buffer::map()
{
	if(!size || mapped)
		throw invalid_operation("Buffer::map");
	void* address = OpenGLBuffer::map(size);
	if(!address)
		throw std::runtime_error("Buffer::map");
	// Set only once an address exists, so a failed map can be tried again.
	mapped = true;
	return address;
}

void Buffer::unmap()
{
	if(!size || !mapped)
		throw invalid_operation("Buffer::unmap");
	mapped = false;
	OpenGLBuffer::unmap();
}

void Buffer::require_size(std::uint64_t n) const
{
	if(size<n)
		throw buffer_too_small(size, n);
}


Buffer::AsyncTransfer::AsyncTransfer(Buffer& b, std::uint64_t o, std::uint64_t s):
	buffer(&b),
	offset(o),
	size(s),
	address(nullptr)
{
	allocate();
}

Buffer::AsyncTransfer::AsyncTransfer(AsyncTransfer&& other) noexcept:
	buffer(other.buffer),
	offset(other.offset),
	size(other.size),
	address(other.address)
{
	// The null address keeps the moved-from transfer's destructor from unmapping the buffer under
	// the new owner.
	other.address = nullptr;
}

Buffer::AsyncTransfer& Buffer::AsyncTransfer::operator=(AsyncTransfer&& other)
{
	if(&other!=this)
	{
		// The mapping held so far must end first, as overwriting the address would leave that
		// buffer mapped for good.
		if(address)
			finalize();
		buffer = other.buffer;
		offset = other.offset;
		size = other.size;
		address = other.address;
		other.address = nullptr;
	}
	return *this;
}

Buffer::AsyncTransfer::~AsyncTransfer()
{
	if(address)
	{
		try
		{
			// An exception leaving a destructor would end the program.
			finalize();
		}
		catch(const invalid_operation&)
		{
			// The buffer was unmapped behind the transfer's back; nothing is left to do.
		}
	}
}

void Buffer::AsyncTransfer::allocate()
{
	address = buffer->map();
}

void Buffer::AsyncTransfer::finalize()
{
	// Cleared before unmap, which may throw, so that the destructor does not try a second time.
	address = nullptr;
	buffer->unmap();
}

} // namespace GL
} // namespace Qor
