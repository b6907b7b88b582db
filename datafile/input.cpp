/*
 * Feeds the parser from a window borrowed from the stream's own memory, falling back to single
 * reads when the stream holds nothing. The stream's position lags behind until release() reports
 * the bytes used, so each direct stream read here comes after a release.
 */
#include "datafile/input.h"
#include <algorithm>
#include "core/io/base.h"
#include "core/io/zlib_compressed.h"

namespace Qor {
namespace DataFile {

Input::Input(IO::Base& s):
	stream(&s)
{ }

Input::~Input()
{
	release();
	// Outer layers read from inner ones, so they go first.
	while(!decompressors.empty())
		decompressors.pop_back();
}

namespace {

/// A stream that held nothing after this many reads in a row most likely never holds anything.
const unsigned MAX_MISSES = 8;

} // namespace

int Input::read_byte()
{
	release();
	if(misses<MAX_MISSES && borrow())
		return static_cast<unsigned char>(*next++);
	int c = stream->get();
	// Eight failed borrows in a row end the attempts; a success here resets the count.
	if(c>=0 && misses<MAX_MISSES)
		misses = (borrow() ? 0 : misses+1);
	return c;
}

bool Input::borrow()
{
	std::size_t size = stream->peek_held(held_begin);
	next = held_begin;
	held_end = held_begin+size;
	return size>0;
}

void Input::release()
{
	if(next!=held_begin)
		stream->skip_held(next-held_begin);
	held_begin = next = held_end = nullptr;
}

std::size_t Input::read(char* buf, std::size_t size)
{
	if(lookahead<0 && static_cast<std::size_t>(held_end-next)>=size)
	{
		std::copy(next, next+size, buf);
		next += size;
		line += std::count(buf, buf+size, '\n');
		return size;
	}

	release();
	std::size_t done = 0;
	if(size && lookahead>=0)
	{
		buf[done++] = static_cast<char>(lookahead);
		lookahead = -1;
	}
	while(done<size)
	{
		std::size_t n = stream->read(buf+done, size-done);
		if(!n)
			break;
		done += n;
	}
	// Peeking did not count a line feed, so the looked-ahead byte is counted here with the rest.
	line += std::count(buf, buf+done, '\n');
	return done;
}

bool Input::has_data() const
{
	return lookahead>=0 || !stream->eof();
}

void Input::enable_zlib()
{
	// The decompressor must start at the first unread byte; a byte already looked ahead is still
	// delivered before its output.
	release();
	misses = 0;
	decompressors.push_back(std::make_unique<IO::ZlibCompressed>(*stream, IO::READ));
	stream = decompressors.back().get();
}

} // namespace DataFile
} // namespace Qor
