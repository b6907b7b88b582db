#include "al/ogg_decoder.h"
#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vorbis/vorbisfile.h>
#include "al/exceptions.h"
#include "core/io/seekable.h"

namespace Qor {
namespace AL {

namespace {

// Sample rates beyond this come from damaged or hostile headers; they would size huge chunks.
const long max_rate = 384000;

/* A run of this many bytes without a page start ends the Ogg data: a page is at most 65307
bytes, and the library would otherwise scan a long tail (a hole, padding) a few KiB at a time. */
const IO::SeekOffset max_gap = 1<<20;

const unsigned page_header_size = 27;
const unsigned char end_of_stream_flag = 0x04;

struct OggExtent
{
	// Where the Ogg data ends when the stream goes on past it with no page in reach, else -1.
	IO::SeekOffset limit = -1;
	// Whether the last whole page closes its stream; without that the file was cut.
	bool finished = false;
};

std::size_t read_fully(IO::Seekable& stream, char* buffer, std::size_t size)
{
	std::size_t total = 0;
	while(total<size)
	{
		std::size_t n = stream.read(buffer+total, size-total);
		if(!n)
			break;
		total += n;
	}
	return total;
}

// The next page start in [from, to), or -1.  Starts with a small read: in damaged data a page
// often follows soon.
IO::SeekOffset find_capture(IO::Seekable& stream, IO::SeekOffset from, IO::SeekOffset to)
{
	static const char capture[] = "OggS";
	std::string block;
	for(IO::SeekOffset pos = from; pos+3<to; pos += block.size()-3)
	{
		block.resize(std::min<IO::SeekOffset>(block.empty() ? 512 : 65536, to-pos));
		stream.seek(pos, IO::SEEK_FROM_START);
		std::size_t n = read_fully(stream, block.data(), block.size());
		auto i = std::search(block.begin(), block.begin()+n, capture, capture+4);
		if(i!=block.begin()+n)
			return pos+(i-block.begin());
		if(n<block.size())
			break;
	}
	return -1;
}

/* Walks the page headers from the current position, which is restored.  Reads a header or two
per page, and at most max_gap bytes where no page is. */
OggExtent find_extent(IO::Seekable& stream)
{
	IO::SeekOffset start = stream.tell();
	IO::SeekOffset size = stream.seek(0, IO::SEEK_FROM_END);
	OggExtent extent;
	IO::SeekOffset end = start;
	unsigned char header[page_header_size+255];
	char* bytes = reinterpret_cast<char*>(header);
	for(IO::SeekOffset pos = start; pos<size; )
	{
		stream.seek(pos, IO::SEEK_FROM_START);
		if(read_fully(stream, bytes, page_header_size)<page_header_size)
			break;
		if(std::memcmp(header, "OggS", 4) || header[4]!=0)
		{
			IO::SeekOffset next = find_capture(stream, pos+1, std::min(size, pos+max_gap));
			if(next<0)
			{
				extent.limit = end;
				break;
			}
			pos = next;
			continue;
		}
		unsigned n_segments = header[26];
		if(read_fully(stream, bytes+page_header_size, n_segments)<n_segments)
			break;
		IO::SeekOffset page_end = pos+page_header_size+n_segments;
		for(unsigned i = 0; i<n_segments; ++i)
			page_end += header[page_header_size+i];
		if(page_end>size)
			break;
		extent.finished = (header[5]&end_of_stream_flag);
		end = pos = page_end;
	}
	stream.seek(start, IO::SEEK_FROM_START);
	return extent;
}

} // namespace

struct OggDecoder::Private
{
	IO::Seekable& stream;
	OggExtent extent;
	OggVorbis_File file = { };
	bool opened = false;
	// A stream error met inside a library callback, thrown again once the library returns.
	std::exception_ptr error;

	explicit Private(IO::Seekable& s): stream(s) { }
	~Private() { if(opened) ov_clear(&file); }

	void rethrow()
	{
		if(error)
			std::rethrow_exception(std::exchange(error, nullptr));
	}

	static size_t read(void* ptr, size_t size, size_t count, void* source);
	static int seek(void* source, ogg_int64_t offset, int whence);
	static long tell(void* source);
};

size_t OggDecoder::Private::read(void* ptr, size_t size, size_t count, void* source)
{
	Private& p = *static_cast<Private*>(source);
	if(!size)
		return 0;
	try
	{
		std::size_t wanted = size*count;
		if(p.extent.limit>=0)
			wanted = std::min<IO::SeekOffset>(wanted, std::max<IO::SeekOffset>(p.extent.limit-p.stream.tell(), 0));
		return p.stream.read(static_cast<char*>(ptr), wanted)/size;
	}
	catch(...)
	{
		p.error = std::current_exception();
		errno = EIO;
		return 0;
	}
}

int OggDecoder::Private::seek(void* source, ogg_int64_t offset, int whence)
{
	if(whence<IO::SEEK_FROM_START || whence>IO::SEEK_FROM_END)
		return -1;
	Private& p = *static_cast<Private*>(source);
	try
	{
		// The end the library looks for pages from is that of the Ogg data.
		if(whence==IO::SEEK_FROM_END && p.extent.limit>=0)
			return p.stream.seek(p.extent.limit+offset, IO::SEEK_FROM_START)<0 ? -1 : 0;
		// The library only tells -1 from success; a position past 2 GiB must not look like -1.
		return p.stream.seek(offset, static_cast<IO::SeekType>(whence))<0 ? -1 : 0;
	}
	catch(...)
	{
		p.error = std::current_exception();
		return -1;
	}
}

long OggDecoder::Private::tell(void* source)
{
	Private& p = *static_cast<Private*>(source);
	try
	{
		return p.stream.tell();
	}
	catch(...)
	{
		p.error = std::current_exception();
		return -1;
	}
}

OggDecoder::OggDecoder(IO::Seekable& stream):
	priv(std::make_unique<Private>(stream))
{
	priv->extent = find_extent(stream);
	truncated_flag = !priv->extent.finished;
	ov_callbacks callbacks = { &Private::read, &Private::seek, nullptr, &Private::tell };
	int ret = ov_open_callbacks(priv.get(), &priv->file, nullptr, 0, callbacks);
	// A failed open has cleared its state already.
	priv->opened = (ret>=0);
	priv->rethrow();
	if(ret<0)
		throw ogg_error("ov_open_callbacks", ret);

	// Opening a chain leaves the library in its last link; decoding starts with the first.
	if(ov_streams(&priv->file)>1)
	{
		ov_pcm_seek(&priv->file, 0);
		priv->rethrow();
	}

	vorbis_info* info = ov_info(&priv->file, -1);
	if(!info || info->rate<=0 || info->rate>max_rate)
		throw unsupported_sound("unsupported sample rate "+std::to_string(info ? info->rate : 0));
	frequency = info->rate;
	format = create_format(2, info->channels);

	ogg_int64_t total = ov_pcm_total(&priv->file, 0);
	priv->rethrow();

	size = (total<0 ? 0 : static_cast<unsigned>(total)*get_unit_size(format));
}

OggDecoder::~OggDecoder() = default;

bool OggDecoder::detect(const std::string& signature)
{
	return signature.size()>3 && !signature.compare(0, 4, "OggS");
}

void OggDecoder::rewind()
{
	seek(0u);
}

void OggDecoder::seek(unsigned offset)
{
	ov_pcm_seek(&priv->file, offset/get_unit_size(format));
	priv->rethrow();
}

unsigned OggDecoder::read(char* buffer, unsigned sz)
{
	// The library would read a request for nothing as the end of the stream.
	if(!sz)
		return 0;
	int bitstream = 0;
	long ret = ov_read(&priv->file, buffer, sz>INT_MAX ? INT_MAX : sz, 0, 2, 1, &bitstream);
	priv->rethrow();
	if(ret<0)
		throw ogg_error("ov_read", ret);
	if(!ret)
		eof_flag = true;
	return ret;
}

} // namespace AL
} // namespace Qor
