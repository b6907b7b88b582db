#include "al/ogg_decoder.h"
#include <cerrno>
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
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
	// Where the Ogg data ends: past its last whole page, the library reads nothing.
	IO::SeekOffset limit = -1;
	// Whether the last whole page closes its stream; without that the file was cut.
	bool finished = false;
	// Where damage stops the library though the stream's end lies further on, else -1.
	IO::SeekOffset damage = -1;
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

// Ogg's page checksum: CRC-32 with polynomial 0x04c11db7, not reflected, starting from 0.
std::uint32_t page_crc(const std::string& page)
{
	static const auto table = []{
		std::array<std::uint32_t, 256> t = { };
		for(std::uint32_t i = 0; i<256; ++i)
		{
			std::uint32_t r = i<<24;
			for(int j = 0; j<8; ++j)
				r = (r&0x80000000u) ? (r<<1)^0x04c11db7u : r<<1;
			t[i] = r;
		}
		return t;
	}();
	std::uint32_t crc = 0;
	for(unsigned char c: page)
		crc = (crc<<8)^table[(crc>>24)^c];
	return crc;
}

std::uint32_t get_le32(const std::string& data, std::size_t pos)
{
	std::uint32_t value = 0;
	for(unsigned i = 4; i-->0; )
		value = (value<<8)|static_cast<unsigned char>(data[pos+i]);
	return value;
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

enum class PageCheck { PAGE, NOT_A_PAGE, PAST_THE_END };

struct Page
{
	IO::SeekOffset end = 0;
	bool last = false;
	std::uint32_t serial = 0;
};

/* Whether a whole page with a good checksum starts at pos.  A capture pattern whose page would
run past the end of the data is told apart: the library waits there for the rest of the page. */
PageCheck check_page(IO::Seekable& stream, IO::SeekOffset pos, IO::SeekOffset size, std::string& data, Page& page)
{
	data.resize(page_header_size);
	stream.seek(pos, IO::SEEK_FROM_START);
	std::size_t n = read_fully(stream, data.data(), page_header_size);
	if(n<4 || data.compare(0, 4, "OggS"))
		return PageCheck::NOT_A_PAGE;
	if(n<page_header_size)
		return PageCheck::PAST_THE_END;
	unsigned n_segments = static_cast<unsigned char>(data[26]);
	data.resize(page_header_size+n_segments);
	if(read_fully(stream, data.data()+page_header_size, n_segments)<n_segments)
		return PageCheck::PAST_THE_END;
	std::size_t body = 0;
	for(unsigned i = 0; i<n_segments; ++i)
		body += static_cast<unsigned char>(data[page_header_size+i]);
	std::size_t header = data.size();
	if(pos+static_cast<IO::SeekOffset>(header+body)>size)
		return PageCheck::PAST_THE_END;
	if(data[4]!=0)
		return PageCheck::NOT_A_PAGE;
	data.resize(header+body);
	if(read_fully(stream, data.data()+header, body)<body)
		return PageCheck::PAST_THE_END;
	std::uint32_t crc = get_le32(data, 22);
	std::fill(data.begin()+22, data.begin()+26, '\0');
	if(page_crc(data)!=crc)
		return PageCheck::NOT_A_PAGE;
	page.end = pos+data.size();
	page.last = (data[5]&end_of_stream_flag);
	page.serial = get_le32(data, 14);
	return PageCheck::PAGE;
}

struct PageWalk
{
	// The end of the last whole page, or where the walk started.
	IO::SeekOffset end = 0;
	// Whether that page closes its stream, and the stream's serial number.
	bool finished = false;
	std::uint32_t serial = 0;
	// The first page start whose page runs past the data, when whole pages follow it; else -1.
	IO::SeekOffset damage = -1;
	// Whether the walk stopped at a run of max_gap bytes without a page.
	bool gap = false;
};

/* Follows the pages of [from, size), passing over data that is no page, until the data ends or
no page follows within max_gap bytes of the last.  Reads each page once. */
PageWalk walk_pages(IO::Seekable& stream, IO::SeekOffset from, IO::SeekOffset size)
{
	PageWalk walk;
	walk.end = from;
	IO::SeekOffset broken = -1;
	std::string data;
	Page page;
	for(IO::SeekOffset pos = from; pos<size; )
	{
		PageCheck check = check_page(stream, pos, size, data, page);
		if(check==PageCheck::PAGE)
		{
			if(broken>=0 && walk.damage<0)
				walk.damage = broken;
			walk.end = pos = page.end;
			walk.finished = page.last;
			walk.serial = page.serial;
			continue;
		}
		if(check==PageCheck::PAST_THE_END && broken<0)
			broken = pos;
		IO::SeekOffset bound = std::min(size, walk.end+max_gap);
		pos = find_capture(stream, pos+1, bound);
		if(pos<0)
		{
			walk.gap = (bound<size);
			break;
		}
	}
	return walk;
}

/* Where the library should stop reading, from a walk over the pages; the position is restored.
A page checksum is checked before a page counts: false page starts in junk must not carry the
end further. */
OggExtent find_extent(IO::Seekable& stream)
{
	IO::SeekOffset start = stream.tell();
	IO::SeekOffset size = stream.seek(0, IO::SEEK_FROM_END);
	PageWalk walk = walk_pages(stream, start, size);
	OggExtent extent;
	extent.limit = walk.end;
	extent.finished = walk.finished;
	extent.damage = walk.damage;
	// A long run without a page is damage rather than a cut when the stream's closing page lies
	// at the end of the file.
	if(walk.gap && !walk.finished && walk.damage<0)
	{
		PageWalk tail = walk_pages(stream, std::max(walk.end, size-max_gap), size);
		if(tail.finished && tail.serial==walk.serial)
		{
			extent.finished = true;
			extent.damage = walk.end;
		}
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
	damage_offset = priv->extent.damage;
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
