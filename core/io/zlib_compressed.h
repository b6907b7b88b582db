#ifndef QOR_CORE_IO_ZLIB_COMPRESSED_H
#define QOR_CORE_IO_ZLIB_COMPRESSED_H

#include <memory>
#include <stdexcept>
#include <string>
#include <sigc++/trackable.h>
#include "core/io/base.h"

namespace Qor {
namespace IO {

/// A failed zlib call: the function's name and zlib's text for the code.
class zlib_error: public std::runtime_error
{
private:
	int code;

public:
	zlib_error(const std::string& function, int code);

	int get_code() const { return code; }
};

/// Compresses what is written to it, or decompresses what is read from it, in the zlib format, over
/// a stream below that it does not own. One direction, fixed at construction. A written stream is
/// complete only when the layer is destroyed.
class ZlibCompressed: public Base, public sigc::trackable
{
private:
	struct Private;

	/// Compressed input taken from below at most at once when reading.
	static constexpr std::size_t READ_INPUT_SIZE = 65536;

	Base& below;
	std::size_t buffer_size = 1024;
	std::size_t in_size = buffer_size;
	std::unique_ptr<Private> priv;
	std::unique_ptr<unsigned char[]> in_buffer;
	std::unique_ptr<unsigned char[]> out_buffer;
	std::size_t out_pending = 0;
	// Where pending inflated bytes start, so that a short read does not move the rest.
	std::size_t out_start = 0;
	bool stream_end = false;

public:
	ZlibCompressed(Base& below, int level = 9);
	ZlibCompressed(Base& below, Mode mode, int level = 9);

	/// Finishes a written stream; errors here are dropped, the stream is then left unfinished.
	~ZlibCompressed() override;

	void set_block(bool) override;
	void set_inherit(bool) override;

protected:
	std::size_t do_write(const char* buf, std::size_t size) override;
	std::size_t do_read(char* buf, std::size_t size) override;

public:
	const Handle& get_handle(Mode) override;

private:
	bool compress_step(int flush_mode);
	void flush();
};

} // namespace IO
} // namespace Qor

#endif
