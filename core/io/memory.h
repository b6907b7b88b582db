/*
 * Presents a byte range that the caller owns as a seekable stream, using three pointers into it.
 * The peek_held and skip_held pair lets a reader use the bytes in place and then consume them,
 * without a copy.
 */
#ifndef QOR_CORE_IO_MEMORY_H
#define QOR_CORE_IO_MEMORY_H

#include "core/io/seekable.h"

namespace Qor {
namespace IO {

/// A stream over a byte range that the caller owns; the range never grows.
class Memory: public Seekable
{
private:
	char* begin;
	char* end;
	char* position;

public:
	/// Read-only streams.
	Memory(const char* data, std::size_t size);
	Memory(const char* begin, const char* end);

	Memory(char* data, std::size_t size, Mode mode);

	void set_block(bool) override;
	void set_inherit(bool) override;

protected:
	std::size_t do_write(const char* buf, std::size_t size) override;
	std::size_t do_read(char* buf, std::size_t size) override;

public:
	std::size_t put(char c) override;
	bool getline(std::string& line) override;
	int get() override;

	std::size_t peek_held(const char*& data) override
	{
		data = position;
		// Without READ the count is 0, though data is still set.
		return (mode&READ ? end-position : 0);
	}

	// No bounds check: n must not exceed the count from peek_held.
	void skip_held(std::size_t n) override { position += n; }

	const Handle& get_handle(Mode) override;

	SeekOffset seek(SeekOffset offset, SeekType type) override;
	SeekOffset tell() const override { return position-begin; }
};

} // namespace IO
} // namespace Qor

#endif
