#include <gtest/gtest.h>
#include "core/io/exceptions.h"
#include "graphics/image_loader.h"
#include "image_test_support.h"

using namespace Qor::Graphics;
using namespace QorTest;

TEST(ImageLoaderTest, UnknownDataShowsTheBytesRead)
{
	struct Case { std::string bytes; const char* message; };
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
		EXPECT_EQ(mem.tell(), 0);
	}
}

TEST(ImageLoaderTest, BareBmpSignatureIsDetectedThenTooShort)
{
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
	EXPECT_EQ(error_of<unsupported_image_format>([&]{ ImageLoader::open_io(mem2); }).size(), 8*3-1u);
	mem2.seek(0, Qor::IO::SEEK_FROM_START);
	image.load_io(mem2);
	EXPECT_EQ(image.get_width(), 7u);
}

TEST(ImageLoaderTest, FilesThroughTheRegistry)
{
	for(const char* name: { "rgb.png", "photo.jpg", "rgb24.bmp" })
	{
		Image image;
		image.load_file(image_path(name));
		EXPECT_EQ(image.get_width(), (name[0]=='p' ? 37u : 7u)) << name;
	}

	std::string path = image_path("picture.ppm");
	EXPECT_EQ(error_of<unsupported_image_format>([&]{ Image().load_file(path); }), path+": 50 33 0A 37 20 35 0A 32");
	EXPECT_THROW(Image().load_file(image_path("missing.png")), Qor::IO::file_not_found);
}

TEST(ImageLoaderTest, DetectSignature)
{
	EXPECT_TRUE(ImageLoader::detect_signature("BM"));
	EXPECT_TRUE(ImageLoader::detect_signature(std::string("\xFF\xD8\xFF\0\0\0\0\0", 8)));
	EXPECT_TRUE(ImageLoader::detect_signature(read_fixture("rgb.png").substr(0, 8)));
	EXPECT_FALSE(ImageLoader::detect_signature("B"));
	EXPECT_FALSE(ImageLoader::detect_signature(""));
	EXPECT_FALSE(ImageLoader::detect_signature("GIF89a"));
}
