/*
 * Tests how a loader is chosen from the first bytes of the data and how errors are reported on the
 * way. Detection looks at up to eight bytes at the current position, rewinds the stream to its
 * start and either returns a loader or throws with those bytes in hex. The remaining work falls to
 * the loader, so data with a good signature can still fail later. Loading from a path adds the
 * file name in front of the message.
 */
#include <gtest/gtest.h>
#include "core/io/exceptions.h"
#include "tests/core/io/io_test_utils.h"
#include "graphics/image_loader.h"
#include "image_test_support.h"

using namespace Qor::Graphics;
using namespace QorTest;

TEST(ImageLoaderTest, UnknownDataShowsTheBytesRead)
{
	struct Case { std::string bytes; const char* message; };
	// The message holds at most eight bytes: of the 11 in the GIF case the last three are missing.
	// That string needs an explicit length because it contains zero bytes.
	const Case cases[] =
	{
		{ "", "" },
		{ "GIF8", "47 49 46 38" },
		{ std::string("GIF89a\x01\0\x01\0\x80", 11), "47 49 46 38 39 61 01 00" },
		// A PNG signature cut short is not a PNG.
		{ read_fixture("rgb.png").substr(0, 7), "89 50 4E 47 0D 0A 1A" },
		{ "\xFF\xD8", "FF D8" },
	};
	for(const Case& c: cases)
	{
		Qor::IO::Memory mem(c.bytes.data(), c.bytes.size());
		EXPECT_EQ(error_of<unsupported_image_format>([&]{ ImageLoader::open_io(mem); }), c.message);
		// The stream is back at its start even though no loader was found.
		EXPECT_EQ(mem.tell(), 0);
	}
}

TEST(ImageLoaderTest, BareBmpSignatureIsDetectedThenTooShort)
{
	// Two bytes are enough to select the BMP loader; the missing header shows up when it is read.
	Qor::IO::Memory mem("BM", 2);
	std::unique_ptr<ImageLoader> loader = ImageLoader::open_io(mem);
	Image image;
	EXPECT_EQ(error_of<bad_image_data>([&]{ image.load_headers(*loader); }), "premature end of file");
}

TEST(ImageLoaderTest, DetectionReadsAtThePositionThenRewinds)
{
	// A PNG signature at offset 100 of a BMP: PNG is chosen, and reads the BMP from offset 0.
	std::string bytes = read_fixture("rgb24.bmp");
	std::string png = read_fixture("rgb.png");
	// Replaces eight bytes in the middle without changing the size; the data still begins as a
	// BMP.
	bytes.replace(100, 8, png.substr(0, 8));
	Qor::IO::Memory mem(bytes.data(), bytes.size());
	mem.seek(100, Qor::IO::SEEK_FROM_START);
	std::unique_ptr<ImageLoader> loader = ImageLoader::open_io(mem);
	EXPECT_EQ(mem.tell(), 0);
	Image image;
	EXPECT_EQ(error_of<bad_image_data>([&]{ image.load(*loader); }), "Not a PNG file");

	// The other way round, the BMP loads from its start.
	std::string bmp = read_fixture("rgb24.bmp");
	Qor::IO::Memory mem2(bmp.data(), bmp.size());
	mem2.seek(100, Qor::IO::SEEK_FROM_START);
	// Eight bytes as two hex digits each with seven spaces between them make 23 characters.
	EXPECT_EQ(error_of<unsupported_image_format>([&]{ ImageLoader::open_io(mem2); }).size(), 8*3-1u);
	mem2.seek(0, Qor::IO::SEEK_FROM_START);
	// Reuses the image whose earlier load failed, which must not hinder this one.
	image.load_io(mem2);
	EXPECT_EQ(image.get_width(), 7u);
}

TEST(ImageLoaderTest, FilesThroughTheRegistry)
{
	for(const char* name: { "rgb.png", "photo.jpg", "rgb24.bmp" })
	{
		Image image;
		image.load_file(image_path(name));
		// Of the three names just photo.jpg starts with a p, and it is 37 pixels wide; the others
		// have 7.
		EXPECT_EQ(image.get_width(), (name[0]=='p' ? 37u : 7u)) << name;
	}

	std::string path = image_path("picture.ppm");
	EXPECT_EQ(error_of<unsupported_image_format>([&]{ Image().load_file(path); }), path+": 50 33 0A 37 20 35 0A 32");
	EXPECT_THROW(Image().load_file(image_path("missing.png")), Qor::IO::file_not_found);
}

// Errors of a file keep the decoder's own text and type and name the file in front of it.
TEST(ImageLoaderTest, FileErrorsNameTheFile)
{
	// Returns a changed copy, since the string is taken by value, so the calls can be nested. In a
	// BMP, offset 18 holds the width and 22 the height.
	auto with_u32 = [](std::string bytes, std::size_t offset, std::uint32_t value) {
		const char little_endian[4] = { char(value), char(value>>8), char(value>>16), char(value>>24) };
		return bytes.replace(offset, 4, little_endian, 4);
	};
	const std::string bmp = read_fixture("rgb24.bmp");
	struct Case { const char* name; std::string bytes; const char* message; };
	// A null message leaves the decoder's wording open; that case still requires the same text
	// from memory and from the file.
	const Case cases[] =
	{
		{ "cut.png", read_fixture("rgb.png").substr(0, 60), nullptr },
		{ "cut.jpg", read_fixture("photo.jpg").substr(0, 400), "Premature end of input file" },
		{ "zero.bmp", with_u32(bmp, 18, 0), "bad image width" },
		{ "huge.bmp", with_u32(with_u32(bmp, 18, 30000), 22, 30000), "image too large (30000x30000)" },
	};
	IOTest::TempDir dir;
	for(const Case& c: cases)
	{
		// Decoding from memory yields the plain text, which serves as the expected remainder
		// behind the path.
		std::string unnamed = error_of<bad_image_data>([&]{ decode(c.bytes); });
		if(c.message)
		{
			EXPECT_EQ(c.message, unnamed) << c.name;
		}
		std::string path = dir/c.name;
		IOTest::write_file(path, c.bytes);
		EXPECT_EQ(path+": "+unnamed, error_of<bad_image_data>([&]{ Image().load_file(path); })) << c.name;

		// The headers alone, where they already fail.
		std::unique_ptr<ImageLoader> loader = ImageLoader::open_file(path);
		Image image;
		// A file cut within its pixel data can have intact headers, so no exception is acceptable
		// here; if one comes, it must carry the path as well.
		std::string headers = error_of<bad_image_data>([&]{ image.load_headers(*loader); });
		EXPECT_TRUE(headers=="no exception" || headers==path+": "+unnamed) << headers;
	}

	std::string path = image_path("depth16.png");
	EXPECT_EQ(path+": 16 bits per channel; only 8 are supported", error_of<unsupported_image_format>([&]{ Image().load_file(path); }));
}

TEST(ImageLoaderTest, DetectSignature)
{
	EXPECT_TRUE(ImageLoader::detect_signature("BM"));
	// The explicit length keeps the zero bytes, at which a plain literal would end.
	EXPECT_TRUE(ImageLoader::detect_signature(std::string("\xFF\xD8\xFF\0\0\0\0\0", 8)));
	EXPECT_TRUE(ImageLoader::detect_signature(read_fixture("rgb.png").substr(0, 8)));
	EXPECT_FALSE(ImageLoader::detect_signature("B"));
	EXPECT_FALSE(ImageLoader::detect_signature(""));
	EXPECT_FALSE(ImageLoader::detect_signature("GIF89a"));
}
