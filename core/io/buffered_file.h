#ifndef QOR_CORE_IO_BUFFERED_FILE_H
#define QOR_CORE_IO_BUFFERED_FILE_H

#include <string>
#include "core/io/buffered.h"
#include "core/io/file.h"

namespace Qor {
namespace IO {

/// A file with an 8192-byte buffer built in; tell and seek work on the position the user has moved,
/// not on the descriptor's.
class BufferedFile: public Seekable
{
private:
	File file;
	Buffered buffer;
	SeekOffset position = 0;

public:
	BufferedFile(const std::string& path, Mode mode = READ, CreateMode create = CREATE|TRUNCATE);

	void set_block(bool block) override;
	void set_inherit(bool) override;

protected:
	std::size_t do_write(const char* buf, std::size_t size) override;
	std::size_t do_read(char* buf, std::size_t size) override;

public:
	std::size_t put(char c) override;
	bool getline(std::string& line) override;
	int get() override
	{
		int c = buffer.get();
		if(c>=0)
			++position;
		return c;
	}

	std::size_t peek_held(const char*& data) override { return buffer.peek_held(data); }
	void skip_held(std::size_t n) override
	{
		buffer.skip_held(n);
		position += n;
	}

	const Handle& get_handle(Mode) override;

	SeekOffset seek(SeekOffset offset, SeekType type) override;
	SeekOffset tell() const override { return position; }

private:
	void prepare_write();
};

} // namespace IO
} // namespace Qor

#endif
