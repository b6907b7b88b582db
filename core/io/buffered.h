#ifndef QOR_CORE_IO_BUFFERED_H
#define QOR_CORE_IO_BUFFERED_H

#include <memory>
#include <sigc++/trackable.h>
#include "core/io/base.h"

namespace Qor {
namespace IO {

/// Read-ahead and write-behind over another stream, which it does not own. Changing direction
/// always flushes first, so pending writes never mix with read-ahead.
class Buffered: public Base, public sigc::trackable
{
private:
	Base& below;
	std::size_t buf_size;
	std::unique_ptr<char[]> buf;
	char* begin;
	char* end;
	Mode cur_op = M_NONE;

public:
	Buffered(Base& below, unsigned size = 8192);

	/// Flushes; a failure is dropped here, writers that care call flush themselves.
	~Buffered() override;

	void set_block(bool) override;
	void set_inherit(bool) override;

	/// Writes pending bytes below, or drops the read-ahead. A short write below throws
	/// "Couldn't flush all data" (the bytes are gone either way).
	void flush();

protected:
	std::size_t do_write(const char* data, std::size_t size) override;
	std::size_t do_read(char* data, std::size_t size) override;

public:
	std::size_t put(char c) override;
	bool getline(std::string& line) override;
	int get() override
	{
		// Read-ahead left over from a read: no direction change and the access was checked then.
		if(cur_op==READ && begin<end)
			return static_cast<unsigned char>(*begin++);
		return get_slow();
	}

	std::size_t peek_held(const char*& data) override
	{
		data = begin;
		return (cur_op==READ ? end-begin : 0);
	}

	void skip_held(std::size_t n) override { begin += n; }

	/// getline that also tells how many bytes the line took, its terminator included.
	bool getline(std::string& line, std::size_t& consumed);

	const Handle& get_handle(Mode) override;

	/// Bytes held: read ahead, or waiting to be written.
	std::size_t get_current_size() const { return end-begin; }

	/// The direction of the last transfer: M_NONE, READ or WRITE.
	Mode get_current_op() const { return cur_op; }

private:
	int get_slow();
	void set_op(Mode op);
	void update_eof();
};

} // namespace IO
} // namespace Qor

#endif
