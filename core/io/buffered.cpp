/*
 * Collects small transfers in one array and passes them to the stream below in larger pieces. The
 * range from begin to end holds either unread read-ahead or unwritten output, and cur_op says
 * which. Transfers therefore call set_op before they touch the range. A flush signal from below
 * empties it before that stream moves.
 */
#include "core/io/buffered.h"
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include "core/exceptions.h"

namespace Qor {
namespace IO {

Buffered::Buffered(Base& b, unsigned size):
	below(b),
	buf_size(size),
	buf(new char[size]),
	begin(buf.get()),
	end(buf.get())
{
	mode = below.get_mode()&READ_WRITE;
	// As a sigc::trackable, this object is disconnected automatically when it is destroyed, so the
	// stream below may outlive it.
	below.signal_flush_required.connect(sigc::mem_fun(this, &Buffered::flush));
}

Buffered::~Buffered()
{
	try
	{
		flush();
	}
	catch(...)
	{ }
}

void Buffered::set_block(bool)
{
	throw unsupported("Buffered::set_block");
}

void Buffered::set_inherit(bool)
{
	throw unsupported("Buffered::set_inherit");
}

const Handle& Buffered::get_handle(Mode)
{
	throw unsupported("Buffered::get_handle");
}

void Buffered::flush()
{
	if(cur_op==WRITE)
	{
		std::size_t used = end-begin;
		if(!used)
			return;
		std::size_t written = below.write(begin, used);
		// Reset before the check, so that after a short write the destructor's flush does not send
		// the same bytes again.
		begin = end = buf.get();
		if(written<used)
			throw std::runtime_error("Couldn't flush all data");
	}
	else if(cur_op==READ)
	{
		begin = end = buf.get();
		// The read-ahead is gone and the stream below is about to move: the old end no longer holds.
		set_eof_flag(false);
	}
}

void Buffered::set_op(Mode op)
{
	// flush() picks its action by the old direction, so cur_op may change only afterwards; if
	// flush() throws, the old direction stays.
	if(op!=cur_op)
		flush();
	cur_op = op;
}

void Buffered::update_eof()
{
	// The stream below may reach its end while read-ahead is still unread; the end counts here
	// only once that is used up.
	set_eof_flag(below.eof() && begin==end);
}

std::size_t Buffered::do_write(const char* data, std::size_t size)
{
	check_access(WRITE);
	set_op(WRITE);

	if(size<static_cast<std::size_t>(buf.get()+buf_size-end))
	{
		std::memcpy(end, data, size);
		end += size;
		return size;
	}

	// Held bytes must go out first to keep the order. After that, data smaller than the buffer is
	// held again, and larger data goes straight below.
	flush();
	if(size<buf_size)
	{
		std::memcpy(end, data, size);
		end += size;
		return size;
	}
	return below.write(data, size);
}

std::size_t Buffered::put(char c)
{
	check_access(WRITE);
	set_op(WRITE);
	if(end<buf.get()+buf_size)
	{
		*end++ = c;
		return 1;
	}
	return do_write(&c, 1);
}

std::size_t Buffered::do_read(char* data, std::size_t size)
{
	check_access(READ);
	set_op(READ);

	std::size_t held = end-begin;
	if(held>=size)
	{
		std::memcpy(data, begin, size);
		begin += size;
		update_eof();
		return size;
	}

	std::memcpy(data, begin, held);
	begin = end = buf.get();
	std::size_t rest = size-held;
	std::size_t got;
	// With 10 bytes held and 100 wanted, rest is 90: the whole buffer is refilled, up to 90 bytes
	// are handed out and the others stay as read-ahead. A rest of at least buf_size skips the
	// buffer.
	if(rest<buf_size)
	{
		std::size_t len = below.read(buf.get(), buf_size);
		end = buf.get()+len;
		got = std::min(rest, len);
		std::memcpy(data+held, begin, got);
		begin += got;
	}
	else
		got = below.read(data+held, rest);
	update_eof();
	return held+got;
}

int Buffered::get_slow()
{
	check_access(READ);
	set_op(READ);
	if(begin<end)
		return static_cast<unsigned char>(*begin++);
	char c;
	if(do_read(&c, 1)==0)
		return -1;
	return static_cast<unsigned char>(c);
}

bool Buffered::getline(std::string& line)
{
	std::size_t consumed;
	return getline(line, consumed);
}

bool Buffered::getline(std::string& line, std::size_t& consumed)
{
	check_access(READ);
	set_op(READ);

	char* nl = std::find(begin, end, '\n');
	// The line may go on beyond the read-ahead, so the byte-wise reader takes over; its get()
	// calls refill the buffer.
	if(nl==end)
		return getline_bytewise(line, &consumed);

	char* line_end = nl;
	if(line_end>begin && line_end[-1]=='\r')
		--line_end;
	line.assign(begin, line_end);
	// The terminator counts too: "ab\r\n" gives "ab" and 4 consumed bytes.
	consumed = nl+1-begin;
	begin = nl+1;
	return true;
}

} // namespace IO
} // namespace Qor
