/*
 * Carries out stream operations on a single descriptor: each transfer checks the mode, then calls
 * the matching sys_ function. The block and inherit setters update the mode bits together with the
 * descriptor, so that get_mode() agrees with it.
 */
#include "core/io/detail/descriptor_stream.h"
#include "core/io/handle_ops.h"

namespace Qor {
namespace IO {
namespace Internal {

template<typename B>
void DescriptorStream<B>::set_block(bool block)
{
	// The bit has the opposite sense of the argument: block=false sets NON_BLOCKING.
	this->mode = with_bits(this->mode, NON_BLOCKING, !block);
	sys_set_blocking(handle, block);
}

template<typename B>
void DescriptorStream<B>::set_inherit(bool inherit)
{
	this->mode = with_bits(this->mode, INHERITABLE, inherit);
	sys_set_inherit(handle, inherit);
}

template<typename B>
const Handle& DescriptorStream<B>::get_handle(Mode m)
{
	this->check_access(m);
	return handle;
}

template<typename B>
std::size_t DescriptorStream<B>::do_write(const char* buf, std::size_t size)
{
	this->check_access(WRITE);
	return sys_write(handle, buf, size);
}

template<typename B>
std::size_t DescriptorStream<B>::do_read(char* buf, std::size_t size)
{
	this->check_access(READ);
	std::size_t ret = sys_read(handle, buf, size);
	if(ret==0)
		this->set_eof();
	return ret;
}

// The member bodies are visible only here, so another base class needs its own instantiation line.
template class DescriptorStream<Seekable>;
template class DescriptorStream<EventObject>;

} // namespace Internal
} // namespace IO
} // namespace Qor
