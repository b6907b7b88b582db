#include "core/io/zlib_compressed.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <zlib.h>
#include "core/exceptions.h"
#include "core/io/exceptions.h"

namespace Qor {
namespace IO {

struct ZlibCompressed::Private
{
	z_stream stream;
	// Whether the last deflate call filled the output buffer, so that more output may be waiting.
	bool out_full = false;
};

zlib_error::zlib_error(const std::string& function, int c):
	std::runtime_error(function+": "+zError(c)),
	code(c)
{ }

ZlibCompressed::ZlibCompressed(Base& b, int level):
	ZlibCompressed(b, b.get_mode()&READ_WRITE, level)
{ }

ZlibCompressed::ZlibCompressed(Base& b, Mode m, int level):
	below(b),
	priv(std::make_unique<Private>())
{
	mode = m&below.get_mode()&READ_WRITE;
	if(mode!=READ && mode!=WRITE)
		throw invalid_access(m);

	z_stream& z = priv->stream;
	std::memset(&z, 0, sizeof(z));
	if(mode==WRITE)
	{
		int ret = deflateInit(&z, level);
		if(ret!=Z_OK)
			throw zlib_error("deflateInit", ret);
	}
	else
	{
		int ret = inflateInit(&z);
		if(ret!=Z_OK)
			throw zlib_error("inflateInit", ret);
	}

	// Inflate works best on large pieces of input: each call ends in a slow tail and copies all
	// it produced into its window, so small refills cost much more than the reading itself.
	if(mode==READ)
		in_size = READ_INPUT_SIZE;
	in_buffer.reset(new unsigned char[in_size]);
	out_buffer.reset(new unsigned char[buffer_size]);
	z.next_in = in_buffer.get();
	z.avail_in = 0;

	below.signal_flush_required.connect(sigc::mem_fun(this, &ZlibCompressed::flush));
}

ZlibCompressed::~ZlibCompressed()
{
	if(mode==WRITE)
	{
		// The stream below may fail (disk full); the stream is left unfinished then.
		try
		{
			while(compress_step(Z_FINISH)) ;
		}
		catch(...)
		{ }
		deflateEnd(&priv->stream);
	}
	else
		inflateEnd(&priv->stream);
}

void ZlibCompressed::set_block(bool)
{
	throw unsupported("ZlibCompressed::set_block");
}

void ZlibCompressed::set_inherit(bool)
{
	throw unsupported("ZlibCompressed::set_inherit");
}

const Handle& ZlibCompressed::get_handle(Mode)
{
	throw unsupported("ZlibCompressed::get_handle");
}

bool ZlibCompressed::compress_step(int flush_mode)
{
	z_stream& z = priv->stream;
	bool progress = false;
	if((z.avail_in || flush_mode!=Z_NO_FLUSH) && out_pending<buffer_size)
	{
		z.next_out = out_buffer.get()+out_pending;
		z.avail_out = buffer_size-out_pending;
		int ret = deflate(&z, flush_mode);
		out_pending = buffer_size-z.avail_out;
		priv->out_full = !z.avail_out;
		// Z_BUF_ERROR only says that nothing could be done, as for a flush with nothing new.
		if(ret==Z_OK)
			progress = true;
		else if(ret!=Z_BUF_ERROR && !(ret==Z_STREAM_END && flush_mode==Z_FINISH))
			throw zlib_error("deflate", ret);
	}

	if(out_pending)
	{
		std::size_t written = below.write(reinterpret_cast<char*>(out_buffer.get()), out_pending);
		std::memmove(out_buffer.get(), out_buffer.get()+written, out_pending-written);
		out_pending -= written;
		// Output that got out counts too, so that finishing writes all of its tail.
		progress = progress || written>0;
	}

	return progress;
}

void ZlibCompressed::flush()
{
	if(mode!=WRITE)
		return;

	// Keep going while deflate fills the buffer: a partial flush would put the rest after the seek.
	while(compress_step(Z_SYNC_FLUSH) && (priv->stream.avail_in || priv->out_full)) ;
}

std::size_t ZlibCompressed::do_write(const char* buf, std::size_t size)
{
	check_access(WRITE);

	z_stream& z = priv->stream;
	unsigned char* in_end = in_buffer.get()+buffer_size;
	std::size_t accepted = 0;
	while(accepted<size)
	{
		if(!z.avail_in)
			z.next_in = in_buffer.get();
		std::size_t room = in_end-(z.next_in+z.avail_in);
		if(room<size-accepted && z.next_in!=in_buffer.get())
		{
			std::memmove(in_buffer.get(), z.next_in, z.avail_in);
			z.next_in = in_buffer.get();
			room = buffer_size-z.avail_in;
		}

		std::size_t len = std::min(room, size-accepted);
		std::memcpy(z.next_in+z.avail_in, buf+accepted, len);
		z.avail_in += len;
		accepted += len;

		while(z.avail_in)
			if(!compress_step(Z_NO_FLUSH))
				return accepted;
	}

	return size;
}

std::size_t ZlibCompressed::do_read(char* buf, std::size_t size)
{
	check_access(READ);
	if(!size)
		return 0;

	z_stream& z = priv->stream;
	std::size_t delivered = 0;
	while(delivered<size)
	{
		if(out_pending)
		{
			std::size_t len = std::min(out_pending, size-delivered);
			std::memcpy(buf+delivered, out_buffer.get()+out_start, len);
			out_pending -= len;
			out_start = (out_pending ? out_start+len : 0);
			delivered += len;
			continue;
		}

		if(z.avail_in && !stream_end)
		{
			// A request of a buffer or more is inflated straight into the caller's memory.
			std::size_t wanted = size-delivered;
			bool direct = wanted>=buffer_size;
			unsigned char* dest = (direct ? reinterpret_cast<unsigned char*>(buf+delivered) : out_buffer.get());
			uInt room = (direct ? static_cast<uInt>(std::min<std::size_t>(wanted, UINT_MAX)) : buffer_size);
			z.next_out = dest;
			z.avail_out = room;
			int ret = inflate(&z, Z_NO_FLUSH);
			if(ret==Z_STREAM_END)
				stream_end = true;
			else if(ret!=Z_OK && ret!=Z_BUF_ERROR)
				throw zlib_error("inflate", ret);
			std::size_t produced = room-z.avail_out;
			if(direct)
				delivered += produced;
			else
				out_pending = produced;
			if(produced)
				continue;
		}

		if(stream_end)
		{
			if(!delivered)
				set_eof();
			return delivered;
		}

		if(z.avail_in)
			std::memmove(in_buffer.get(), z.next_in, z.avail_in);
		z.next_in = in_buffer.get();
		std::size_t len = below.read(reinterpret_cast<char*>(in_buffer.get()+z.avail_in), in_size-z.avail_in);
		z.avail_in += len;
		if(!len)
		{
			// Compressed data that breaks off ends the stream quietly.
			if(below.eof())
				stream_end = true;
			else
				return delivered;
		}
	}

	return delivered;
}

} // namespace IO
} // namespace Qor
