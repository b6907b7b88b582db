#include "al/ogg_decoder.h"
#include <cerrno>
#include <climits>
#include <exception>
#include <utility>
#include <vorbis/vorbisfile.h>
#include "al/exceptions.h"
#include "core/io/seekable.h"

namespace Qor {
namespace AL {

namespace {

// Sample rates beyond this come from damaged or hostile headers; they would size huge chunks.
const long max_rate = 384000;

} // namespace

struct OggDecoder::Private
{
	IO::Seekable& stream;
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
		return p.stream.read(static_cast<char*>(ptr), size*count)/size;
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
