#ifndef QOR_DATAFILE_INPUT_H
#define QOR_DATAFILE_INPUT_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>
#include "core/non_copyable.h"

namespace Qor {
namespace IO {
class Base;
class ZlibCompressed;
}

namespace DataFile {

/**
The bytes a parser reads, with one byte of lookahead and a line counter.  Bytes the stream
already holds in memory are read in place, without a call per byte; release() tells the stream
how far they were read, which must happen before anyone else uses the stream.
*/
class Input: private NonCopyable
{
private:
	IO::Base* stream;
	/// Decompression layers, innermost first; a later one reads through the earlier ones.
	std::vector<std::unique_ptr<IO::ZlibCompressed>> decompressors;
	/// Held bytes of the stream: from held_begin to next read but not yet released, up to held_end unread.
	const char* held_begin = nullptr;
	const char* next = nullptr;
	const char* held_end = nullptr;
	/// Reads in a row after which the stream held nothing more; past a few it is not asked again.
	unsigned misses = 0;
	unsigned line = 1;
	int lookahead = -1;

public:
	explicit Input(IO::Base& stream);
	~Input();

	/// The next byte, or -1 at the end; a line feed counts a line.
	int get()
	{
		int c = lookahead;
		if(c>=0)
			lookahead = -1;
		else if(next<held_end)
			c = static_cast<unsigned char>(*next++);
		else
			c = read_byte();
		if(c=='\n')
			++line;
		return c;
	}

	/// The next byte without taking it, or -1 at the end.
	int peek()
	{
		// Taken from the stream like a byte read; a switch of the stream keeps it.
		if(lookahead<0)
			lookahead = (next<held_end ? static_cast<unsigned char>(*next++) : read_byte());
		return lookahead;
	}

	/** Appends to out the bytes held in memory up to the first one for which stop is true, and takes
	them; may stop earlier, at the end of the held bytes, so the caller goes on byte by byte there. */
	template<typename Stop>
	void append_until(std::string& out, Stop stop)
	{
		if(lookahead>=0)
			return;
		const char* p = next;
		unsigned lines = 0;
		for(; p<held_end; ++p)
		{
			int c = static_cast<unsigned char>(*p);
			if(stop(c))
				break;
			lines += (c=='\n');
		}
		// Most runs are a few bytes: appending them one by one costs less than a call.
		if(p-next<16)
			for(const char* q=next; q<p; ++q)
				out += *q;
		else
			out.append(next, p);
		line += lines;
		next = p;
	}

	/// Takes the bytes held in memory for which keep is true, up to the first other one; like
	/// append_until, it may stop at the end of the held bytes.
	template<typename Keep>
	void skip_while(Keep keep)
	{
		if(lookahead>=0)
			return;
		const char* p = next;
		for(; p<held_end; ++p)
		{
			int c = static_cast<unsigned char>(*p);
			if(!keep(c))
				break;
			line += (c=='\n');
		}
		next = p;
	}

	/** The held bytes a tokenizer may scan in place, from get_held() to get_held_end(); none while a
	byte is looked ahead. take_held() takes them up to p, which has lines line feeds before it. */
	const char* get_held() const { return next; }
	const char* get_held_end() const { return (lookahead<0 ? held_end : next); }
	void take_held(const char* p, unsigned lines)
	{
		next = p;
		line += lines;
	}

	/// Returns a looked-ahead byte to the held bytes it came from, so that they can be scanned in
	/// place again; one from a stream that was released or switched since stays looked ahead.
	void unpeek()
	{
		// While a byte is looked ahead the window only changes by a release, which empties it.
		if(lookahead>=0 && next>held_begin)
		{
			--next;
			lookahead = -1;
		}
	}

	/** Readies held bytes for a scan in place where there are none, as after a release: takes the
	bytes for which skip is true one by one, so that the first other byte comes from the stream's next
	held bytes and goes back to them.  A byte looked ahead is returned to the held bytes either way. */
	template<typename Skip>
	void hold(Skip skip)
	{
		unpeek();
		if(next<get_held_end())
			return;
		while(skip(peek()))
			get();
		unpeek();
	}

	/** The same held bytes for a reader that decodes them in place: their count, from data. */
	std::size_t get_held(const unsigned char*& data) const
	{
		data = reinterpret_cast<const unsigned char*>(next);
		return get_held_end()-next;
	}

	/// Takes size bytes of those get_held gave, counting lines like get.
	void take_held(std::size_t size)
	{
		for(const char* end=next+size; next<end; ++next)
			line += (*next=='\n');
	}

	/// Up to size bytes into buf, fewer only at the end of the input.
	std::size_t read(char* buf, std::size_t size);

	/// Whether a byte is buffered or the stream has not reported its end.
	bool has_data() const;

	unsigned get_line() const { return line; }

	/// Continues reading through a zlib decompressor over the current stream.
	void enable_zlib();

	/// Takes the bytes read in place from the stream, so that others may use it again.
	void release();

private:
	int read_byte();
	/// Takes the stream's held bytes as the window to read; false when it holds none.
	bool borrow();
};

} // namespace DataFile
} // namespace Qor

#endif
