/*
 * Encodes an image into memory with libpng and then writes the result in one step through
 * write_file_atomically. An encoding error thus ends the call before any file is created.
 */
#include "tools/detail/png_file.h"
#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <png.h>
#include "tools/detail/atomic_file.h"

namespace QorTools {

namespace {

void append_bytes(png_structp png, png_bytep data, png_size_t size)
{
	auto* out = static_cast<std::string*>(png_get_io_ptr(png));
	out->append(reinterpret_cast<const char*>(data), size);
}

// libpng would replace a null flush function with one that expects a stdio file, but here the io
// pointer is a string.
void no_flush(png_structp)
{ }

} // namespace

void write_png(const std::string& path, unsigned width, unsigned height, unsigned channels,
	const std::vector<std::uint8_t>& pixels)
{
	// Widening first keeps the product from overflowing in unsigned arithmetic; the row loop
	// relies on this size.
	if((channels!=1 && channels!=4) || pixels.size()!=std::size_t(width)*height*channels)
		throw std::invalid_argument("write_png");

	std::string encoded;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png ? png_create_info_struct(png) : nullptr;
	if(!info)
	{
		png_destroy_write_struct(&png, nullptr);
		throw std::runtime_error("cannot start a PNG encoder");
	}
	// Nothing in this block owns memory that a longjmp would leak.
	if(setjmp(png_jmpbuf(png)))
	{
		png_destroy_write_struct(&png, &info);
		throw std::runtime_error("cannot encode "+path);
	}
	png_set_write_fn(png, &encoded, append_bytes, no_flush);
	png_set_IHDR(png, info, width, height, 8, channels==1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGBA,
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for(unsigned y=0; y<height; ++y)
		png_write_row(png, const_cast<png_bytep>(pixels.data()+std::size_t(y)*width*channels));
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);

	write_file_atomically(path, encoded);
}

} // namespace QorTools
