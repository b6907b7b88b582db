#ifndef QOR_CORE_IO_DETAIL_DESCRIPTOR_STREAM_H
#define QOR_CORE_IO_DETAIL_DESCRIPTOR_STREAM_H

#include <cstddef>
#include "core/io/event_object.h"
#include "core/io/seekable.h"

namespace Qor {
namespace IO {
namespace Internal {

/// The operations that File and Console share over their one descriptor, on top of the stream
/// class B they derive from. Instantiated for Seekable and EventObject only.
template<typename B>
class DescriptorStream: public B
{
protected:
	Handle handle;

	DescriptorStream() = default;

public:
	void set_block(bool block) override;
	void set_inherit(bool inherit) override;
	const Handle& get_handle(Mode m) override;

protected:
	std::size_t do_write(const char* buf, std::size_t size) override;
	/// A read that gets nothing raises the end-of-file flag.
	std::size_t do_read(char* buf, std::size_t size) override;
};

extern template class DescriptorStream<Seekable>;
extern template class DescriptorStream<EventObject>;

} // namespace Internal
} // namespace IO
} // namespace Qor

#endif
