#include "graphics/jpeg_loader.h"
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <jpeglib.h>
#include <jerror.h>
#include "core/io/seekable.h"
#include "graphics/detail/decoder_error.h"

namespace Qor {
namespace Graphics {

struct JpegLoader::Private
{
	jpeg_decompress_struct cinfo;
	jpeg_error_mgr error;
	std::jmp_buf jump;
	// Plain bytes: the error exit fills it inside libjpeg.
	char message[JMSG_LENGTH_MAX];
	jpeg_source_mgr source;
	IO::Seekable* stream;
	JOCTET buffer[4096];
	std::exception_ptr stream_error;
};

namespace {

// Coefficient buffers of progressive files are the one large allocation libjpeg makes.
const long max_decoder_memory = 512L<<20;

JpegLoader::Private& get_private(j_common_ptr cinfo)
{
	return *static_cast<JpegLoader::Private*>(cinfo->client_data);
}

JpegLoader::Private& get_private(j_decompress_ptr cinfo)
{
	return *static_cast<JpegLoader::Private*>(cinfo->client_data);
}

void on_jpeg_error(j_common_ptr cinfo)
{
	JpegLoader::Private& priv = get_private(cinfo);
	cinfo->err->format_message(cinfo, priv.message);
	std::longjmp(priv.jump, 1);
}

void on_jpeg_message(j_common_ptr, int)
{ }

void init_source(j_decompress_ptr cinfo)
{
	JpegLoader::Private& priv = get_private(cinfo);
	priv.source.next_input_byte = priv.buffer;
	priv.source.bytes_in_buffer = 0;
}

/* A failing stream or its end is an error through the error exit: libjpeg
never sees an empty buffer reported as filled.  The stream's exception is kept
and thrown again once libjpeg has been left. */
boolean fill_input_buffer(j_decompress_ptr cinfo)
{
	JpegLoader::Private& priv = get_private(cinfo);
	std::size_t n = 0;
	bool failed = false;
	try
	{
		n = priv.stream->read(reinterpret_cast<char*>(priv.buffer), sizeof(priv.buffer));
	}
	catch(...)
	{
		priv.stream_error = std::current_exception();
		failed = true;
	}

	if(failed)
		ERREXIT(cinfo, JERR_FILE_READ);
	if(n==0)
		ERREXIT(cinfo, JERR_INPUT_EOF);
	priv.source.next_input_byte = priv.buffer;
	priv.source.bytes_in_buffer = n;
	return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long n_bytes)
{
	if(n_bytes<1)
		return;

	JpegLoader::Private& priv = get_private(cinfo);
	std::size_t n = n_bytes;
	if(n<priv.source.bytes_in_buffer)
	{
		priv.source.next_input_byte += n;
		priv.source.bytes_in_buffer -= n;
		return;
	}

	bool failed = false;
	try
	{
		priv.stream->seek(n-priv.source.bytes_in_buffer, IO::SEEK_FROM_CURRENT);
	}
	catch(...)
	{
		priv.stream_error = std::current_exception();
		failed = true;
	}
	if(failed)
		ERREXIT(cinfo, JERR_FILE_READ);
	priv.source.next_input_byte = priv.buffer;
	priv.source.bytes_in_buffer = 0;
}

void term_source(j_decompress_ptr)
{ }

/* The functions that hold a setjmp keep no objects with destructors and read no
local written after it; they report a libjpeg error by returning false. */
bool create_decompressor(JpegLoader::Private& priv)
{
	if(setjmp(priv.jump))
		return false;
	jpeg_create_decompress(&priv.cinfo);
	return true;
}

bool read_jpeg_header(JpegLoader::Private& priv)
{
	if(setjmp(priv.jump))
		return false;
	jpeg_read_header(&priv.cinfo, TRUE);
	priv.cinfo.out_color_space = JCS_RGB;
	return true;
}

bool start_jpeg_decompress(JpegLoader::Private& priv)
{
	if(setjmp(priv.jump))
		return false;
	jpeg_start_decompress(&priv.cinfo);
	return true;
}

bool read_jpeg_rows(JpegLoader::Private& priv, char* data, JDIMENSION height, std::size_t stride)
{
	if(setjmp(priv.jump))
		return false;
	// Rows go straight to their bottom-up place, up to 8 per call.
	while(priv.cinfo.output_scanline<height)
	{
		JDIMENSION first = priv.cinfo.output_scanline;
		JDIMENSION count = (height-first<8 ? height-first : 8);
		JSAMPROW rows[8];
		for(JDIMENSION k=0; k<count; ++k)
			rows[k] = reinterpret_cast<JSAMPROW>(data+(height-1-first-k)*stride);
		jpeg_read_scanlines(&priv.cinfo, rows, count);
	}
	jpeg_finish_decompress(&priv.cinfo);
	return true;
}

} // namespace

JpegLoader::JpegLoader(IO::Seekable& stream):
	priv(std::make_unique<Private>())
{
	priv->cinfo.err = jpeg_std_error(&priv->error);
	priv->error.error_exit = on_jpeg_error;
	priv->error.emit_message = on_jpeg_message;
	priv->cinfo.client_data = priv.get();
	if(!create_decompressor(*priv))
	{
		jpeg_destroy_decompress(&priv->cinfo);
		throw std::runtime_error(std::string("error creating jpeg decompressor: ")+priv->message);
	}
	priv->cinfo.mem->max_memory_to_use = max_decoder_memory;

	priv->stream = &stream;
	priv->source.init_source = init_source;
	priv->source.fill_input_buffer = fill_input_buffer;
	priv->source.skip_input_data = skip_input_data;
	priv->source.resync_to_restart = jpeg_resync_to_restart;
	priv->source.term_source = term_source;
	priv->cinfo.src = &priv->source;
}

JpegLoader::~JpegLoader()
{
	jpeg_destroy_decompress(&priv->cinfo);
}

bool JpegLoader::detect(const std::string& signature)
{
	return signature.size()>=3 && static_cast<unsigned char>(signature[0])==0xFF &&
		static_cast<unsigned char>(signature[1])==0xD8 && static_cast<unsigned char>(signature[2])==0xFF;
}

void JpegLoader::load_headers_(Image& image)
{
	if(!read_jpeg_header(*priv))
		Internal::throw_decoder_error(priv->stream_error, priv->message);
	// Refuse oversized pictures before the decoder allocates for them.
	set_header(image, RGB, priv->cinfo.image_width, priv->cinfo.image_height, std::uint64_t(priv->cinfo.image_width)*3);
	if(!start_jpeg_decompress(*priv))
		Internal::throw_decoder_error(priv->stream_error, priv->message);

	const jpeg_decompress_struct& cinfo = priv->cinfo;
	set_header(image, RGB, cinfo.output_width, cinfo.output_height, std::uint64_t(cinfo.output_width)*cinfo.output_components);
}

void JpegLoader::load_pixels_(Image& image)
{
	if(!read_jpeg_rows(*priv, get_pixels(image), image.get_height(), image.get_stride()))
		Internal::throw_decoder_error(priv->stream_error, priv->message);
}

} // namespace Graphics
} // namespace Qor
