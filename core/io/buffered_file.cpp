/*
 * Joins a File and a Buffered over it and keeps its own position, because read-ahead and pending
 * writes leave the descriptor elsewhere. Transfers go through the buffer and advance position by
 * the bytes actually moved. Seeks go to the file, whose flush signal empties the buffer first.
 */
#include "core/io/buffered_file.h"
#include "core/exceptions.h"
#include "core/io/exceptions.h"

namespace Qor {
namespace IO {

// The buffer is destroyed before the file, so its last flush still finds the descriptor open.
BufferedFile::BufferedFile(const std::string& path, Mode m, CreateMode create):
	file(path, m, create),
	buffer(file, 8192)
{
	mode = m;
	file.signal_end_of_file.connect(sigc::mem_fun(this, &BufferedFile::set_eof));
}

void BufferedFile::set_block(bool block)
{
	file.set_block(block);
}

void BufferedFile::set_inherit(bool)
{
	throw unsupported("BufferedFile::set_inherit");
}

const Handle& BufferedFile::get_handle(Mode)
{
	throw unsupported("BufferedFile::get_handle");
}

// After 10 bytes read from a read-ahead of 8192, position is 10 but the descriptor is at 8192.
// Seeking the file to 10 also drops the read-ahead through its flush signal.
void BufferedFile::prepare_write()
{
	// The descriptor stands past the read-ahead; writing must start at the position the user sees.
	if(buffer.get_current_op()==READ && buffer.get_current_size())
		file.seek(position, SEEK_FROM_START);
}

std::size_t BufferedFile::do_write(const char* buf, std::size_t size)
{
	check_access(WRITE);
	prepare_write();
	std::size_t ret = buffer.write(buf, size);
	position += ret;
	return ret;
}

std::size_t BufferedFile::put(char c)
{
	check_access(WRITE);
	prepare_write();
	std::size_t ret = buffer.put(c);
	position += ret;
	return ret;
}

std::size_t BufferedFile::do_read(char* buf, std::size_t size)
{
	std::size_t ret = buffer.read(buf, size);
	position += ret;
	return ret;
}

bool BufferedFile::getline(std::string& line)
{
	std::size_t consumed = 0;
	bool ret = buffer.getline(line, consumed);
	position += consumed;
	return ret;
}

SeekOffset BufferedFile::seek(SeekOffset offset, SeekType type)
{
	// The descriptor is no base for a relative seek, so it becomes absolute: position 10 and
	// offset 5 give 15. An overflow throws before anything is flushed.
	if(type==SEEK_FROM_CURRENT)
	{
		SeekOffset target;
		if(__builtin_add_overflow(position, offset, &target))
			throw bad_seek(offset, type);
		offset = target;
		type = SEEK_FROM_START;
	}

	signal_flush_required.emit();
	SeekOffset ret;
	try
	{
		ret = file.seek(offset, type);
	}
	catch(const bad_seek&)
	{
		// The read-ahead is already dropped: put the descriptor back where the user's position is.
		file.seek(position, SEEK_FROM_START);
		throw;
	}
	set_eof_flag(false);
	position = ret;
	return ret;
}

} // namespace IO
} // namespace Qor
