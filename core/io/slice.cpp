/*
 * Maps transfers and seeks within a window onto a shared parent stream, holding a StreamLock on
 * the parent during each. Transfers go through prepare_op, which checks access, puts the parent's
 * position back when sync_position is set and clips the size to the window. The caller then
 * advances position by what the parent really moved. The parent's flush signal sets sync_position,
 * so the next transfer seeks first.
 */
#include "core/io/slice.h"
#include <stdexcept>
#include "core/exceptions.h"
#include "core/io/exceptions.h"

namespace Qor {
namespace IO {

Slice::Slice(Seekable& p, SeekOffset s, SeekOffset l):
	parent(p),
	start(s),
	length(l)
{
	SeekOffset slice_end;
	// Refusing overflow here keeps start+length representable, which seek relies on.
	if(s<0 || l<0 || __builtin_add_overflow(s, l, &slice_end))
		throw std::invalid_argument("Slice::Slice");

	StreamLock lock(parent);
	mode = parent.get_mode()&READ_WRITE;
	parent.signal_flush_required.connect(sigc::mem_fun(this, &Slice::flush));
}

void Slice::set_block(bool)
{
	throw unsupported("Slice::set_block");
}

void Slice::set_inherit(bool)
{
	throw unsupported("Slice::set_inherit");
}

const Handle& Slice::get_handle(Mode)
{
	throw unsupported("Slice::get_handle");
}

void Slice::flush()
{
	sync_position = true;
}

std::size_t Slice::prepare_op(std::size_t size, Mode op)
{
	check_access(op);

	if(sync_position)
	{
		SeekOffset pos = parent.seek(start+position, SEEK_FROM_START)-start;
		if(pos!=position)
			throw std::runtime_error("failed to restore position");
		// Cleared only after the seek, because a parent that emits its flush signal while seeking,
		// as Slice::seek does, sets the flag again.
		sync_position = false;
	}

	// With length 10 and position 8, a request for 5 becomes 2; at position 10 it becomes 0, which
	// is end of file for reads only.
	std::size_t len = (position<length ? length-position : 0);
	if(size<len)
		len = size;
	if(!len && op==READ)
		set_eof();

	return len;
}

std::size_t Slice::do_write(const char* buf, std::size_t size)
{
	StreamLock lock(parent);
	size = prepare_op(size, WRITE);
	if(!size)
		return 0;

	std::size_t ret = parent.write(buf, size);
	position += ret;
	return ret;
}

std::size_t Slice::do_read(char* buf, std::size_t size)
{
	StreamLock lock(parent);
	size = prepare_op(size, READ);
	if(!size)
		return 0;

	std::size_t ret = parent.read(buf, size);
	if(!ret && parent.eof())
		set_eof();
	position += ret;
	return ret;
}

std::size_t Slice::put(char c)
{
	StreamLock lock(parent);
	if(!prepare_op(1, WRITE))
		return 0;

	std::size_t ret = parent.put(c);
	position += ret;
	return ret;
}

int Slice::get()
{
	StreamLock lock(parent);
	if(!prepare_op(1, READ))
		return -1;

	int c = parent.get();
	if(c>=0)
		++position;
	else if(parent.eof())
		set_eof();
	return c;
}

SeekOffset Slice::seek(SeekOffset offset, SeekType type)
{
	StreamLock lock(parent);

	SeekOffset base;
	switch(type)
	{
	case SEEK_FROM_START: base = start; break;
	case SEEK_FROM_CURRENT: base = start+position; break;
	case SEEK_FROM_END: base = start+length; break;
	default: throw std::invalid_argument("Slice::seek");
	}

	// Offsets come from data: an overflowing target is as far outside as it gets.
	SeekOffset target;
	if(__builtin_add_overflow(base, offset, &target) || target<start || target>start+length)
		throw bad_seek(offset, type);

	// Layers on top, such as ZlibCompressed, write their pending output on this signal, so it must
	// come before the position changes.
	signal_flush_required.emit();
	position = parent.seek(target, SEEK_FROM_START)-start;
	sync_position = false;
	// As with the other seekable streams; otherwise getline would stay false after a seek back.
	set_eof_flag(false);
	return position;
}

} // namespace IO
} // namespace Qor
