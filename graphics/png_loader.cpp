#include "graphics/png_loader.h"
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>
#include <png.h>
#include "core/format.h"
#include "core/io/base.h"
#include "graphics/detail/decoder_error.h"

namespace Qor {
namespace Graphics {

struct PngLoader::Private
{
	png_structp png = nullptr;
	png_infop info = nullptr;
	int interlace = PNG_INTERLACE_NONE;
	IO::Base* stream = nullptr;
	// Kept as plain bytes: the callbacks that fill them run inside libpng.
	char message[256] = { };
	std::exception_ptr stream_error;
	/// Bytes libpng holds now, and the most it held at once.
	std::size_t memory_held = 0;
	std::size_t memory_peak = 0;
};

namespace {

/* What libpng may hold at once: two rows of the widest image we accept, its inflate state
and small tables.  A request past it fails inside libpng as an allocation failure would. */
const std::size_t max_png_memory = std::size_t(8)<<20;

// Each block starts with its size, so that freeing can count it.
const std::size_t block_header = alignof(std::max_align_t);

png_voidp on_png_malloc(png_structp png, png_alloc_size_t size)
{
	PngLoader::Private* priv = static_cast<PngLoader::Private*>(png_get_mem_ptr(png));
	if(size>max_png_memory-priv->memory_held)
		return nullptr;
	char* block = static_cast<char*>(std::malloc(block_header+size));
	if(!block)
		return nullptr;
	std::memcpy(block, &size, sizeof(size));
	priv->memory_held += size;
	priv->memory_peak = std::max(priv->memory_peak, priv->memory_held);
	return block+block_header;
}

void on_png_free(png_structp png, png_voidp data)
{
	if(!data)
		return;
	PngLoader::Private* priv = static_cast<PngLoader::Private*>(png_get_mem_ptr(png));
	char* block = static_cast<char*>(data)-block_header;
	png_alloc_size_t size;
	std::memcpy(&size, block, sizeof(size));
	priv->memory_held -= size;
	std::free(block);
}

struct PngHeader
{
	png_uint_32 width;
	png_uint_32 height;
	int depth;
	int color_type;
	int interlace;
	unsigned channels;
};

void on_png_error(png_structp png, png_const_charp message)
{
	PngLoader::Private* priv = static_cast<PngLoader::Private*>(png_get_error_ptr(png));
	std::strncpy(priv->message, message, sizeof(priv->message)-1);
	png_longjmp(png, 1);
}

// A warning leaves a usable image; what makes an image unusable comes as an error.
void on_png_warning(png_structp, png_const_charp)
{ }

/* A stream that fails or ends early becomes a libpng error; the stream's own
exception is kept and thrown again once libpng has been left. */
void on_png_read(png_structp png, png_bytep data, std::size_t length)
{
	PngLoader::Private* priv = static_cast<PngLoader::Private*>(png_get_io_ptr(png));
	char* buffer = reinterpret_cast<char*>(data);
	bool failed = false;
	try
	{
		while(length>0)
		{
			std::size_t n = priv->stream->read(buffer, length);
			if(n==0)
				break;
			buffer += n;
			length -= n;
		}
	}
	catch(...)
	{
		priv->stream_error = std::current_exception();
		failed = true;
	}

	if(failed)
		png_error(png, "read error");
	if(length>0)
		png_error(png, "premature end of file");
}

/* The functions that hold a setjmp keep no objects with destructors and read no
local written after it; they report a libpng error by returning false. */
bool read_png_header(PngLoader::Private& priv, PngHeader& header)
{
	if(setjmp(png_jmpbuf(priv.png)))
		return false;
	png_read_info(priv.png, priv.info);
	png_get_IHDR(priv.png, priv.info, &header.width, &header.height, &header.depth, &header.color_type,
		&header.interlace, nullptr, nullptr);
	header.channels = png_get_channels(priv.png, priv.info);
	return true;
}

bool read_png_interlaced(PngLoader::Private& priv, png_bytepp rows, png_uint_32 height)
{
	if(setjmp(png_jmpbuf(priv.png)))
		return false;
	int passes = png_set_interlace_handling(priv.png);
	for(int i=0; i<passes; ++i)
		png_read_rows(priv.png, rows, nullptr, height);
	png_read_end(priv.png, nullptr);
	return true;
}

bool read_png_rows(PngLoader::Private& priv, char* data, png_uint_32 height, std::size_t stride)
{
	if(setjmp(png_jmpbuf(priv.png)))
		return false;
	for(png_uint_32 i=0; i<height; ++i)
		png_read_row(priv.png, reinterpret_cast<png_bytep>(data+(height-1-i)*stride), nullptr);
	png_read_end(priv.png, nullptr);
	return true;
}

} // namespace

PngLoader::PngLoader(IO::Base& stream, unsigned sig_bytes):
	priv(std::make_unique<Private>())
{
	priv->stream = &stream;
	priv->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, priv.get(), on_png_error, on_png_warning,
		priv.get(), on_png_malloc, on_png_free);
	if(!priv->png)
		throw std::bad_alloc();
	priv->info = png_create_info_struct(priv->png);
	if(!priv->info)
	{
		png_destroy_read_struct(&priv->png, nullptr, nullptr);
		throw std::bad_alloc();
	}
	/* No ancillary chunk is used (libpng still reads tRNS, which this cannot turn off, and a
	palette image keeps its indexes anyway).  libpng allocates what a chunk claims before
	reading it: skipped, a chunk claiming gigabytes costs a read to the end of the stream. */
	png_set_keep_unknown_chunks(priv->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
	png_set_read_fn(priv->png, priv.get(), on_png_read);
	png_set_sig_bytes(priv->png, sig_bytes);
}

PngLoader::~PngLoader()
{
	png_destroy_read_struct(&priv->png, &priv->info, nullptr);
}

std::size_t PngLoader::get_peak_memory() const
{
	return priv->memory_peak;
}

bool PngLoader::detect(const std::string& signature)
{
	return !png_sig_cmp(reinterpret_cast<png_const_bytep>(signature.data()), 0, signature.size());
}

void PngLoader::load_headers_(Image& image)
{
	PngHeader header = { };
	if(!read_png_header(*priv, header))
		Internal::throw_decoder_error(priv->stream_error, priv->message);

	if(header.depth!=8)
	{
		const char* unit = (header.color_type==PNG_COLOR_TYPE_PALETTE ? "palette index" : "channel");
		throw unsupported_image_format(format("%d bit%s per %s; only 8 are supported",
			header.depth, header.depth==1 ? "" : "s", unit));
	}

	PixelFormat format;
	switch(header.color_type)
	{
	case PNG_COLOR_TYPE_GRAY: format = LUMINANCE; break;
	case PNG_COLOR_TYPE_RGB: format = RGB; break;
	case PNG_COLOR_TYPE_PALETTE: format = COLOR_INDEX; break;
	case PNG_COLOR_TYPE_GRAY_ALPHA: format = LUMINANCE_ALPHA; break;
	case PNG_COLOR_TYPE_RGB_ALPHA: format = RGBA; break;
	default: throw unsupported_image_format("unknown color type");
	}

	set_header(image, format, header.width, header.height, std::uint64_t(header.width)*header.channels);
	priv->interlace = header.interlace;
}

void PngLoader::load_pixels_(Image& image)
{
	png_uint_32 height = image.get_height();
	std::size_t stride = image.get_stride();
	char* data = get_pixels(image);

	bool ok;
	if(priv->interlace==PNG_INTERLACE_ADAM7)
	{
		// File row i (top first) lands in buffer row height-1-i, in every pass.
		std::vector<png_bytep> rows(height);
		for(png_uint_32 i=0; i<height; ++i)
			rows[i] = reinterpret_cast<png_bytep>(data+(height-1-i)*stride);
		ok = read_png_interlaced(*priv, rows.data(), height);
	}
	else
		ok = read_png_rows(*priv, data, height, stride);

	if(!ok)
		Internal::throw_decoder_error(priv->stream_error, priv->message);
}

} // namespace Graphics
} // namespace Qor
