/*
 * Serves a caller's block of memory as a stream, with position moving between begin and end.
 * Transfers are cut to the space that is left, so the block never grows. The bytes are not copied,
 * and must therefore outlive the stream. Reading at the end raises the end-of-file flag, and a
 * successful seek clears it.
 */
#include "core/io/memory.h"
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include "core/exceptions.h"
#include "core/io/exceptions.h"

namespace Qor {
namespace IO {

Memory::Memory(const char* data, std::size_t size):
	Memory(data, data+size)
{ }

Memory::Memory(const char* b, const char* e):
	// A read-only stream never writes through these pointers.
	begin(const_cast<char*>(b)),
	end(const_cast<char*>(e)),
	position(begin)
{
	mode = READ;
}

Memory::Memory(char* data, std::size_t size, Mode m):
	begin(data),
	end(data+size),
	position(data)
{
	mode = m;
}

void Memory::set_block(bool)
{
	throw unsupported("Memory::set_block");
}

void Memory::set_inherit(bool)
{
	throw unsupported("Memory::set_inherit");
}

const Handle& Memory::get_handle(Mode)
{
	throw unsupported("Memory::get_handle");
}

std::size_t Memory::do_write(const char* buf, std::size_t size)
{
	check_access(WRITE);
	// With 4 bytes left, a write of 8 stores 4 and returns 4; at the end it returns 0.
	size = std::min<std::size_t>(size, end-position);
	std::memcpy(position, buf, size);
	position += size;
	return size;
}

std::size_t Memory::do_read(char* buf, std::size_t size)
{
	check_access(READ);
	// The flag comes up only when a read starts at the end, not when the last byte is taken.
	if(position==end)
	{
		set_eof();
		return 0;
	}
	size = std::min<std::size_t>(size, end-position);
	std::memcpy(buf, position, size);
	position += size;
	return size;
}

std::size_t Memory::put(char c)
{
	check_access(WRITE);
	if(position==end)
		return 0;
	*position++ = c;
	return 1;
}

bool Memory::getline(std::string& line)
{
	check_access(READ);
	if(position==end)
	{
		set_eof();
		return false;
	}

	char* nl = std::find(position, end, '\n');
	char* line_end = nl;
	// The '\r' is dropped only in front of a found '\n'. A last line "ab\r" without one keeps it,
	// as in getline_bytewise.
	if(nl!=end && line_end>position && line_end[-1]=='\r')
		--line_end;
	line.assign(position, line_end);
	position = (nl==end ? end : nl+1);
	return true;
}

int Memory::get()
{
	check_access(READ);
	if(position==end)
	{
		set_eof();
		return -1;
	}
	return static_cast<unsigned char>(*position++);
}

SeekOffset Memory::seek(SeekOffset offset, SeekType type)
{
	SeekOffset base;
	switch(type)
	{
	case SEEK_FROM_START: base = 0; break;
	case SEEK_FROM_CURRENT: base = position-begin; break;
	case SEEK_FROM_END: base = end-begin; break;
	default: throw std::invalid_argument("Memory::seek");
	}

	// Offsets come from data: compute in checked integers, never as out-of-range pointers.
	SeekOffset target;
	// In a block of 10 bytes, -3 from the end gives 7. Target 10, just past the last byte, is
	// allowed, while 11 throws. The check comes before the signal, so a refused seek changes
	// nothing.
	if(__builtin_add_overflow(base, offset, &target) || target<0 || target>end-begin)
		throw bad_seek(offset, type);

	// Slices over this stream must learn that the position moved.
	signal_flush_required.emit();
	position = begin+target;
	set_eof_flag(false);
	return target;
}

} // namespace IO
} // namespace Qor
