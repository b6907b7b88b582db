/*
 * Decodes PNG fixtures and compares format, size and pixel bytes with stored references, and
 * builds damaged or unusual files in memory from a good one to check how they are refused. Most
 * tests go through decode, which picks the loader by itself; those that need the loader's memory
 * figure, a failing stream or a partly read signature create a PngLoader directly. The byte
 * offsets used throughout follow the PNG layout: an 8 byte signature, then a 25 byte IHDR chunk,
 * so the next chunk starts at 33.
 */
#include <cstdint>
#include <gtest/gtest.h>
#include <zlib.h>
#include "core/format.h"
#include "graphics/image_loader.h"
#include "graphics/png_loader.h"
#include "image_test_support.h"

using namespace Qor::Graphics;
using namespace QorTest;

namespace {

/// The colours of a PNG's PLTE chunk, three bytes each.
std::string palette_of(const std::string& png)
{
	std::size_t pos = png.find("PLTE");
	if(pos==std::string::npos)
		return std::string();
	// A chunk stores its length as four big-endian bytes ahead of its type. They are read as
	// unsigned, since a negative char would spill set bits into the higher ones.
	const unsigned char* len = reinterpret_cast<const unsigned char*>(png.data()+pos-4);
	std::size_t size = (len[0]<<24)|(len[1]<<16)|(len[2]<<8)|len[3];
	return png.substr(pos+4, size);
}

} // namespace

TEST(PngLoaderTest, EveryColourTypeMatchesImageMagick)
{
	struct Case { const char* file; const char* ref; PixelFormat format; unsigned channels; };
	// Interlaced files share the reference of their plain twins, because interlacing changes only
	// the order in which pixels are stored.
	const Case cases[] =
	{
		{ "rgb.png", "rgb.ref", RGB, 3 },
		{ "rgb_interlaced.png", "rgb.ref", RGB, 3 },
		{ "rgba.png", "rgba.ref", RGBA, 4 },
		{ "rgba_interlaced.png", "rgba.ref", RGBA, 4 },
		{ "gray.png", "gray.ref", LUMINANCE, 1 },
		{ "gray_alpha.png", "gray_alpha.ref", LUMINANCE_ALPHA, 2 },
	};
	for(const Case& c: cases)
	{
		SCOPED_TRACE(c.file);
		Image image = decode(read_fixture(c.file));
		EXPECT_EQ(image.get_format(), c.format);
		EXPECT_EQ(image.get_width(), 7u);
		EXPECT_EQ(image.get_height(), 5u);
		EXPECT_EQ(image.get_stride(), 7*c.channels);

		std::string expected = read_fixture(c.ref);
		if(c.format==LUMINANCE_ALPHA)
		{
			// The reference is RGBA of the grey picture: keep R and A.
			std::string la;
			// Red equals green and blue in a grey picture, so the first byte of each four stands
			// for the luminance and the fourth is the alpha.
			for(std::size_t i=0; i<expected.size(); i+=4)
				la += { expected[i], expected[i+3] };
			expected = la;
		}
		EXPECT_EQ(pixels(image), expected);
	}
}

TEST(PngLoaderTest, PaletteImageKeepsIndexes)
{
	std::string png = read_fixture("palette.png");
	Image image = decode(png);
	ASSERT_EQ(image.get_format(), COLOR_INDEX);
	ASSERT_EQ(image.get_stride(), 7u);

	// The image holds palette positions, not colours, so the colours are looked up in the file's
	// own palette before comparing: index 2 takes bytes 6 to 8.
	std::string palette = palette_of(png);
	std::string rgb;
	for(unsigned char index: pixels(image))
	{
		ASSERT_LT(index*3u, palette.size());
		rgb += palette.substr(index*3, 3);
	}
	EXPECT_EQ(rgb, read_fixture("palette.ref"));
}

TEST(PngLoaderTest, OtherDepthsAreRefused)
{
	struct Case { const char* file; const char* message; };
	const Case cases[] =
	{
		{ "depth1.png", "1 bit per channel; only 8 are supported" },
		{ "depth16.png", "16 bits per channel; only 8 are supported" },
		{ "palette4.png", "4 bits per palette index; only 8 are supported" },
	};
	for(const Case& c: cases)
		EXPECT_EQ(error_of<unsupported_image_format>([&]{ decode(read_fixture(c.file)); }), c.message) << c.file;
}

TEST(PngLoaderTest, ColourSpaceChunksLeaveThePixelsAlone)
{
	// gAMA, sRGB and iCCP ahead of the pixels: no conversion is asked for, so the bytes are the file's.
	Image image = decode(read_fixture("rgb_colour_chunks.png"));
	EXPECT_EQ(image.get_format(), RGB);
	EXPECT_EQ(pixels(image), read_fixture("rgb.ref"));
}

TEST(PngLoaderTest, DamagedDataIsBadImageData)
{
	std::string png = read_fixture("rgb.png");
	std::string idat_crc = png;
	std::size_t idat = png.find("IDAT");
	// Only the lowest byte of the chunk length is read. The assertion below makes sure that the
	// other three are zero.
	std::size_t idat_size = static_cast<unsigned char>(png[idat-1]);
	ASSERT_EQ(png.substr(idat-4, 3), std::string(3, '\0'));
	// Skips the four type bytes and the data to reach the first checksum byte, so the compressed
	// data itself stays intact.
	idat_crc[idat+4+idat_size] ^= 0x01;
	std::string ihdr_crc = png;
	// The IHDR checksum starts at 8+4+4+13 = 29, after signature, length, type and data.
	ihdr_crc[29] ^= 0x80;

	struct Case { std::string bytes; const char* message; };
	// The cuts fall inside the IHDR data, inside the IDAT data, and just before the 12 byte IEND
	// chunk. The last shows that a file with all its pixels is still refused when its end is
	// missing.
	const Case cases[] =
	{
		{ png.substr(0, 20), "premature end of file" },
		{ png.substr(0, idat+10), "premature end of file" },
		{ png.substr(0, png.size()-12), "premature end of file" },
		{ ihdr_crc, "IHDR: CRC error" },
		{ idat_crc, "IDAT: CRC error" },
	};
	for(const Case& c: cases)
		EXPECT_EQ(error_of<bad_image_data>([&]{ decode(c.bytes); }), c.message) << c.bytes.size();
}

TEST(PngLoaderTest, ChunkClaimingGigabytesIsSkippedUnallocated)
{
	// A text chunk that claims 2 GB in a file of 58 bytes.
	const std::string bytes = read_fixture("rgb.png").substr(0, 33)+
		std::string("\x78\x9c\x00\x12tEXtIDAT\x08\x00\x03\x00\x00IE\x89PNG\x0a\x89", 25);
	Qor::IO::Memory mem(bytes.data(), bytes.size());
	PngLoader loader(mem);
	Image image;
	EXPECT_EQ(error_of<bad_image_data>([&]{ image.load(loader); }), "premature end of file");
	// libpng's structures and inflate state: tens of kilobytes, never what the chunk claims.
	EXPECT_GT(loader.get_peak_memory(), 0u);
	EXPECT_LT(loader.get_peak_memory(), 256u*1024);
}

TEST(PngLoaderTest, WarningsStayOffStderr)
{
	// Ancillary chunks that libpng warns about and skips: a bad checksum, a tRNS of the wrong length.
	std::string png = read_fixture("rgb.png");
	// Builds a complete chunk. The length counts the data without the four type bytes, while the
	// checksum covers type and data. Both numbers are written highest byte first, with shifts of
	// 24, 16, 8 and 0.
	auto chunk = [](const std::string& type_and_data, bool good_crc)
	{
		std::string c;
		std::uint32_t size = type_and_data.size()-4;
		for(int i=0; i<4; ++i)
			c += char(size>>(24-8*i));
		c += type_and_data;
		uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type_and_data.data()), type_and_data.size());
		if(!good_crc)
			crc ^= 1;
		for(int i=0; i<4; ++i)
			c += char(crc>>(24-8*i));
		return c;
	};
	// For an RGB picture tRNS needs six bytes of data; this one has a single byte.
	for(const std::string& extra: { chunk("tEXtComment", false), chunk("tRNS\x07", true) })
	{
		// Drops the length and the checksum, leaving type and data as a readable label.
		SCOPED_TRACE(extra.substr(4, extra.size()-8));
		std::string bytes = png.substr(0, 33)+extra+png.substr(33);
		testing::internal::CaptureStderr();
		Image image = decode(bytes);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
		EXPECT_EQ(pixels(image), read_fixture("rgb.ref"));
	}
}

TEST(PngLoaderTest, StreamErrorsPassThroughUnchanged)
{
	std::string png = read_fixture("rgb.png");
	// Fails in the headers, then in the pixel data.
	for(std::size_t budget: { std::size_t(20), png.size()-20 })
	{
		FailingMemory mem(png, budget);
		PngLoader loader(mem);
		Image image;
		EXPECT_EQ(error_of<std::runtime_error>([&]{ image.load(loader); }), "device gone") << budget;
	}
}

TEST(PngLoaderTest, SignatureBytesReadByTheCaller)
{
	std::string png = read_fixture("rgb.png");
	Qor::IO::Memory mem(png.data(), png.size());
	char sig[8];
	ASSERT_EQ(mem.read(sig, 8), 8u);
	// The stream already stands at byte 8, so the loader is told how many signature bytes are gone
	// and does not look for them again.
	PngLoader loader(mem, 8);
	Image image;
	image.load(loader);
	EXPECT_EQ(pixels(image), read_fixture("rgb.ref"));
}

TEST(PngLoaderTest, OversizedHeaderIsRefusedBeforeAllocating)
{
	// Valid header chunks (CRC from zlib) that claim more than the limits allow.
	struct Case { std::uint32_t width, height; int color_type; };
	// The first two cases have one long side each, the third two moderate sides whose product is
	// large: 20000*20000 pixels of 4 bytes are 1.6 billion bytes.
	const Case cases[] = { { 40000, 1, 2 }, { 1, 32769, 0 }, { 20000, 20000, 6 } };
	std::string png = read_fixture("rgb.png");
	for(const Case& c: cases)
	{
		// Type and data of IHDR, without length and checksum. Within this piece the width is at 4,
		// the height at 8 and the colour type at 13.
		std::string ihdr = png.substr(12, 17);
		for(int i=0; i<4; ++i)
		{
			ihdr[4+i] = char(c.width>>(24-8*i));
			ihdr[8+i] = char(c.height>>(24-8*i));
		}
		ihdr[13] = char(c.color_type);
		// The checksum has to match the changed header, or the file would be refused for its
		// checksum before the size is looked at.
		uLong crc = crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), ihdr.size());
		for(int i=0; i<4; ++i)
			ihdr += char(crc>>(24-8*i));
		std::string bytes = png.substr(0, 12)+ihdr+png.substr(33);
		EXPECT_EQ(error_of<bad_image_data>([&]{ decode(bytes); }), Qor::format("image too large (%dx%d)", c.width, c.height));
	}
}
