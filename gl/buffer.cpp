#include "gl/buffer.h"
#include "core/format.h"
#include "gl/error.h"

namespace Qor {
namespace GL {

buffer_too_small::buffer_too_small(std::uint64_t size, std::uint64_t required):
	logic_error(format("buffer has %d bytes; %d required", size, required))
{ }

void Buffer::storage(std::uint64_t sz, BufferUsage u)
{
	if(!sz)
		throw std::invalid_argument("Buffer::storage");
	if(size)
	{
		if(sz!=size)
			throw incompatible_data("Buffer::storage");
		return;
	}
	allocate(sz);
	size = sz;
	usage = u;
}

void Buffer::check_range(std::uint64_t offset, std::uint64_t length, const char* name) const
{
	if(!size)
		throw invalid_operation(name);
	if(offset>size || length>size-offset)
		throw std::out_of_range(name);
}

void Buffer::sub_data(std::uint64_t offset, std::uint64_t length, const void* d)
{
	check_range(offset, length, "Buffer::sub_data");
	OpenGLBuffer::sub_data(offset, length, d);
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
	void* result = OpenGLBuffer::map(size);
	mapped = true;
	return result;
}

void Buffer::unmap()
{
	if(!size || !mapped)
		throw invalid_operation("Buffer::unmap");
	OpenGLBuffer::unmap();
	mapped = false;
}

void Buffer::require_size(std::uint64_t n) const
{
	if(size<n)
		throw buffer_too_small(size, n);
}

Buffer::AsyncTransfer::AsyncTransfer(Buffer& b, std::uint64_t o, std::uint64_t s):
	buffer(&b),
	offset(o),
	size(s)
{
	address = buffer->map();
}

Buffer::AsyncTransfer::AsyncTransfer(AsyncTransfer&& other):
	buffer(other.buffer),
	offset(other.offset),
	size(other.size),
	address(other.address)
{
	other.address = nullptr;
}

Buffer::AsyncTransfer& Buffer::AsyncTransfer::operator=(AsyncTransfer&& other)
{
	if(address)
		buffer->unmap();
	buffer = other.buffer;
	offset = other.offset;
	size = other.size;
	address = other.address;
	other.address = nullptr;
	return *this;
}

Buffer::AsyncTransfer::~AsyncTransfer()
{
	if(address)
		buffer->unmap();
}

} // namespace GL
} // namespace Qor
