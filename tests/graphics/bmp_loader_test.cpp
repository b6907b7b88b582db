/*
 * Exercises the BMP decoder with three kinds of input: fixture files compared with reference
 * pixels, headers built in memory with chosen fields changed, and streams that the caller has
 * already read from. bmp_headers turns a BmpHeader into bytes with the help of put_u32; the tests
 * append pixel data or filler and pass the string to decode, or to a BmpLoader over a memory
 * stream. Refusals are compared by exception type and exact text. The tests share no state, so
 * their order does not matter.
 */
#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include "graphics/bmp_loader.h"
#include "graphics/image_loader.h"
#include "image_test_support.h"

using namespace Qor::Graphics;
using namespace QorTest;

namespace {

// Overwrites four existing bytes in little-endian order; the string is not grown, so it must
// already reach pos+4. Negative arguments wrap on conversion: a width of -3 becomes 0xFFFFFFFD and
// is stored as FD FF FF FF.
void put_u32(std::string& s, std::size_t pos, std::uint32_t v)
{
	for(int i=0; i<4; ++i)
		s[pos+i] = char(v>>(8*i));
}

// The defaults describe a valid 3x2 image at 24 bits: 9 bytes of pixels per row, padded to 12, so
// 24 bytes of pixel data are due after the headers.
struct BmpHeader
{
	std::int32_t width = 3;
	std::int32_t height = 2;
	unsigned bits = 24;
	std::uint32_t compression = 0;
	unsigned planes = 1;
	std::uint32_t data_offset = 54;
	std::uint32_t dib_size = 40;
};

/// File and DIB header (14 + min(dib_size, 40) bytes), padded with zeros to dib_size.
std::string bmp_headers(const BmpHeader& h)
{
	// At least 54 bytes, so the writes below, which end at offset 33, stay inside the string
	// whatever dib_size claims.
	std::string s(14+std::max<std::uint32_t>(h.dib_size, 40), '\0');
	s[0] = 'B';
	s[1] = 'M';
	put_u32(s, 10, h.data_offset);
	put_u32(s, 14, h.dib_size);
	put_u32(s, 18, h.width);
	put_u32(s, 22, h.height);
	// Planes and bits are 16-bit fields. Writing the low byte is enough for values below 256,
	// because the high byte is already zero.
	s[26] = char(h.planes);
	s[28] = char(h.bits);
	put_u32(s, 30, h.compression);
	return s;
}

} // namespace

TEST(BmpLoaderTest, FilesMatchImageMagick)
{
	struct Case { const char* file; const char* ref; PixelFormat format; unsigned width, height, stride; };
	const Case cases[] =
	{
		{ "rgb24.bmp", "rgb24.ref", BGR, 7, 5, 24 },
		// 9 bytes of pixels and 3 of padding per row.
		{ "narrow24.bmp", "narrow24.ref", BGR, 3, 2, 12 },
		{ "rgb32.bmp", "rgb32.ref", BGRX, 7, 5, 28 },
		// The rest of a 124-byte DIB header is read past.
		{ "rgb24_v5.bmp", "rgb24.ref", BGR, 7, 5, 24 },
	};
	for(const Case& c: cases)
	{
		SCOPED_TRACE(c.file);
		Image image = decode(read_fixture(c.file));
		EXPECT_EQ(image.get_format(), c.format);
		EXPECT_EQ(image.get_width(), c.width);
		EXPECT_EQ(image.get_height(), c.height);
		ASSERT_EQ(image.get_stride(), c.stride);

		// The reference has no row padding.
		std::string ref = read_fixture(c.ref);
		// Bytes of real pixels per row, for example 7*3 = 21 where the stride is 24. Comparing
		// just these leaves the content of the padding open.
		std::size_t row = ref.size()/c.height;
		std::string got = pixels(image);
		for(unsigned y=0; y<c.height; ++y)
			EXPECT_EQ(got.substr(y*c.stride, row), ref.substr(y*row, row)) << "row " << y;
	}
}

TEST(BmpLoaderTest, PaletteImageSkipsTheColourTable)
{
	std::string bmp = read_fixture("palette8.bmp");
	Image image = decode(bmp);
	ASSERT_EQ(image.get_format(), COLOR_INDEX);
	ASSERT_EQ(image.get_stride(), 8u);

	std::string rgb;
	std::string got = pixels(image);
	for(unsigned y=0; y<5; ++y)
		for(unsigned x=0; x<7; ++x)
		{
			// The colour table holds B, G, R and a spare byte per entry.
			std::size_t entry = 54+4*static_cast<unsigned char>(got[y*8+x]);
			// Reversed into R, G, B to match the reference. The cast to unsigned char keeps an
			// index above 127 from turning negative where char is signed.
			rgb += { bmp[entry+2], bmp[entry+1], bmp[entry] };
		}
	EXPECT_EQ(rgb, read_fixture("palette8.ref"));
}

TEST(BmpLoaderTest, NegativeHeightStoresTopRowFirst)
{
	std::string bmp = read_fixture("rgb24.bmp");
	std::string flipped = bmp.substr(0, 54);
	// A negative height marks rows stored from the top down. The loop then copies the 24-byte rows
	// (21 of pixels, 3 of padding) from last to first, so both files describe the same picture and
	// must decode to the same bytes.
	put_u32(flipped, 22, std::uint32_t(-5));
	for(int y=4; y>=0; --y)
		flipped += bmp.substr(54+y*24, 24);

	EXPECT_EQ(pixels(decode(flipped)), pixels(decode(bmp)));
}

TEST(BmpLoaderTest, GapBeforePixelDataIsSkipped)
{
	BmpHeader h;
	h.data_offset = 54+3000;
	// Two rows of nine pixel bytes, with dots as the padding. The whole string is compared, so the
	// padding is expected to come through unchanged.
	std::string pixel_data = "abcdefghi...jklmnopqr...";
	std::string bmp = bmp_headers(h)+std::string(3000, 'x')+pixel_data;
	EXPECT_EQ(pixels(decode(bmp)), pixel_data);
}

TEST(BmpLoaderTest, BadHeadersAreRefused)
{
	// Starts from the valid defaults, applies one change and appends a single 12-byte row of the
	// two that are due.
	auto with = [](auto change) {
		BmpHeader h;
		change(h);
		return bmp_headers(h)+std::string(12, '\0');
	};
	struct Case { std::string bytes; const char* message; };
	// INT_MIN has no positive counterpart in 32 bits, yet its magnitude must be printed correctly.
	// A width of 32769 is refused even with one row, while 30000x30000 is refused with both sides
	// below that.
	const Case bad_data[] =
	{
		{ "BM", "premature end of file" },
		{ with([](BmpHeader&){ }).substr(0, 40), "premature end of file" },
		{ with([](BmpHeader&){ }).substr(0, 60), "premature end of file" },
		{ read_fixture("core.bmp"), "DIB header too short (very old bmp file?)" },
		{ with([](BmpHeader& h){ h.planes = 2; }), "color_planes!=1" },
		{ with([](BmpHeader& h){ h.width = 0; }), "bad image width" },
		{ with([](BmpHeader& h){ h.width = -3; }), "bad image width" },
		{ with([](BmpHeader& h){ h.height = INT_MIN; }), "image too large (3x2147483648)" },
		{ with([](BmpHeader& h){ h.width = 32769; h.height = 1; }), "image too large (32769x1)" },
		{ with([](BmpHeader& h){ h.width = 30000; h.height = 30000; }), "image too large (30000x30000)" },
		// An offset inside the headers must not turn into a skip of almost 4 GiB.
		{ with([](BmpHeader& h){ h.data_offset = 20; }), "premature end of file" },
	};
	for(const Case& c: bad_data)
		EXPECT_EQ(error_of<bad_image_data>([&]{ decode(c.bytes); }), c.message) << c.bytes.size();

	// These headers ask for features the loader lacks, so the exception type differs from that of
	// damaged data.
	const Case unsupported[] =
	{
		{ read_fixture("bitfields.bmp"), "compression not supported" },
		{ with([](BmpHeader& h){ h.compression = 1; }), "compression not supported" },
		{ with([](BmpHeader& h){ h.bits = 16; }), "bits per pixel value not supported" },
		{ with([](BmpHeader& h){ h.bits = 4; }), "bits per pixel value not supported" },
	};
	for(const Case& c: unsupported)
		EXPECT_EQ(error_of<unsupported_image_format>([&]{ decode(c.bytes); }), c.message) << c.bytes.size();
}

TEST(BmpLoaderTest, OffsetInsideHeadersFailsWithoutReading)
{
	BmpHeader h;
	// 30 lies 24 bytes before the end of the 54 header bytes; subtracted as unsigned 32-bit values
	// that would give 4294967272.
	h.data_offset = 30;
	std::string bmp = bmp_headers(h)+std::string(100000, 'p');
	Qor::IO::Memory mem(bmp.data(), bmp.size());
	BmpLoader loader(mem);
	Image image;
	EXPECT_EQ(error_of<bad_image_data>([&]{ image.load_headers(loader); }), "premature end of file");
	// The stream stops right behind the headers although 100000 more bytes are available.
	EXPECT_EQ(mem.tell(), 54);
}

TEST(BmpLoaderTest, SignatureBytesReadByTheCaller)
{
	std::string bmp = read_fixture("narrow24.bmp");
	Qor::IO::Memory mem(bmp.data(), bmp.size());
	char sig[2];
	ASSERT_EQ(mem.read(sig, 2), 2u);
	// The count tells the loader how many signature bytes are already consumed, so it continues
	// from the current position.
	BmpLoader loader(mem, 2);
	Image image;
	image.load(loader);
	EXPECT_EQ(image.get_width(), 3u);

	std::string not_bmp = "XY"+bmp.substr(2);
	Qor::IO::Memory mem2(not_bmp.data(), not_bmp.size());
	BmpLoader strict(mem2);
	EXPECT_EQ(error_of<bad_image_data>([&]{ image.load_headers(strict); }), "bitmap header mismatch");

	EXPECT_THROW(BmpLoader(mem, 11), std::invalid_argument);
}

TEST(BmpLoaderTest, ShortPixelDataIsPrematureEnd)
{
	// The byte cut off is padding of the last stored row, and its absence still counts as an
	// error.
	std::string bmp = read_fixture("rgb24.bmp");
	EXPECT_EQ(error_of<bad_image_data>([&]{ decode(bmp.substr(0, bmp.size()-1)); }), "premature end of file");
}
