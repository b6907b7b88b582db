/*
 * Decodes a bitmap in two steps: load_headers_ checks the headers, sets the image's format and
 * size and moves the stream to the first pixel, then load_pixels_ reads the rows. The second step
 * relies on the stream position and on top_down as the first left them. Input is only ever read
 * forwards, through read_exactly.
 */
#include "graphics/bmp_loader.h"
#include <algorithm>
#include <cstdint>
#include "core/io/base.h"

namespace Qor {
namespace Graphics {

namespace {

// Going through unsigned char keeps bytes of 0x80 and above from being sign-extended into the
// higher ones.
std::uint32_t get_u32(const char* p)
{
	const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
	return u[0] | (u[1]<<8) | (u[2]<<16) | (std::uint32_t(u[3])<<24);
}

std::uint16_t get_u16(const char* p)
{
	const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
	return u[0] | (u[1]<<8);
}

const unsigned file_header_size = 14;
const unsigned max_dib_size = 124;

} // namespace

BmpLoader::BmpLoader(IO::Base& s, unsigned b):
	stream(s),
	sig_bytes(b)
{
	// The pixel data offset at byte 10 of the file header is needed later, so those bytes must
	// still be unread.
	if(sig_bytes>10)
		throw std::invalid_argument("BmpLoader::BmpLoader");
}

bool BmpLoader::detect(const std::string& signature)
{
	return signature.size()>=2 && signature[0]=='B' && signature[1]=='M';
}

void BmpLoader::read_exactly(char* buffer, std::size_t size)
{
	while(size>0)
	{
		// A read may return less than was asked for; only 0 counts as the end.
		std::size_t n = stream.read(buffer, size);
		if(n==0)
			throw bad_image_data("premature end of file");
		buffer += n;
		size -= n;
	}
}

void BmpLoader::load_headers_(Image& image)
{
	char header[file_header_size+max_dib_size];
	read_exactly(header+sig_bytes, file_header_size-sig_bytes);
	// Bytes the caller has consumed are never filled in here, so the signature can be tested only
	// when none were.
	if(!sig_bytes && (header[0]!='B' || header[1]!='M'))
		throw bad_image_data("bitmap header mismatch");
	std::uint32_t data_offset = get_u32(header+10);

	char* dib = header+file_header_size;
	read_exactly(dib, 12);
	std::uint32_t dib_size = get_u32(dib);
	if(dib_size<40)
		throw bad_image_data("DIB header too short (very old bmp file?)");
	// A longer header is cut off to fit the buffer. Its remaining bytes fall under the skip below,
	// which counts from what was really read.
	std::uint32_t dib_read = std::min<std::uint32_t>(dib_size, max_dib_size);
	read_exactly(dib+12, dib_read-12);

	std::int32_t width = get_u32(dib+4);
	std::int32_t height = get_u32(dib+8);
	unsigned planes = get_u16(dib+12);
	unsigned bits = get_u16(dib+14);
	std::uint32_t compression = get_u32(dib+16);

	if(width<=0)
		throw bad_image_data("bad image width");
	if(planes!=1)
		throw bad_image_data("color_planes!=1");
	if(compression!=0)
		throw unsupported_image_format("compression not supported");

	PixelFormat format;
	if(bits==8)
		format = COLOR_INDEX;
	else if(bits==24)
		format = BGR;
	else if(bits==32)
		format = BGRX;
	else
		throw unsupported_image_format("bits per pixel value not supported");

	// In 64 bits: a height of INT_MIN has no 32-bit absolute value.
	std::uint64_t abs_height = (height<0 ? -std::int64_t(height) : height);
	// Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120+31)/32 = 4
	// words, 16 bytes.
	std::uint64_t stride = (bits*std::uint64_t(width)+31)/32*4;
	set_header(image, format, width, abs_height, stride);

	// An offset back inside the headers would wrap around to a skip of almost 4 GiB.
	std::uint32_t headers_end = file_header_size+dib_read;
	if(data_offset<headers_end)
		throw bad_image_data("premature end of file");
	std::uint32_t skip = data_offset-headers_end;
	char scratch[1024];
	while(skip>0)
	{
		std::uint32_t n = std::min<std::uint32_t>(skip, sizeof(scratch));
		read_exactly(scratch, n);
		skip -= n;
	}

	top_down = (height<0);
}

void BmpLoader::load_pixels_(Image& image)
{
	std::size_t stride = image.get_stride();
	unsigned height = image.get_height();
	char* data = get_pixels(image);
	// The file stores the bottom row first unless its height was negative.
	for(unsigned i=0; i<height; ++i)
		read_exactly(data+(top_down ? height-1-i : i)*stride, stride);
}

} // namespace Graphics
} // namespace Qor
