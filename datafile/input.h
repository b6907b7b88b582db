#ifndef QOR_DATAFILE_INPUT_H
#define QOR_DATAFILE_INPUT_H

#include <cstddef>
#include <memory>
#include <vector>
#include "core/non_copyable.h"

namespace Qor {
namespace IO {
class Base;
class ZlibCompressed;
}

namespace DataFile {

/// The bytes a parser reads, with one byte of lookahead and a line counter.
class Input: private NonCopyable
{
private:
	IO::Base* stream;
	/// Decompression layers, innermost first; a later one reads through the earlier ones.
	std::vector<std::unique_ptr<IO::ZlibCompressed>> decompressors;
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
		else
			c = read_byte();
		if(c=='\n')
			++line;
		return c;
	}

	/// The next byte without taking it, or -1 at the end.
	int peek()
	{
		if(lookahead<0)
			lookahead = read_byte();
		return lookahead;
	}

	/// Up to size bytes into buf, fewer only at the end of the input.
	std::size_t read(char* buf, std::size_t size);

	/// Whether a byte is buffered or the stream has not reported its end.
	bool has_data() const;

	unsigned get_line() const { return line; }

	/// Continues reading through a zlib decompressor over the current stream.
	void enable_zlib();

private:
	int read_byte();
};

} // namespace DataFile
} // namespace Qor

#endif
