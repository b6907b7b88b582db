/*
 * Decodes JPEG fixtures and compares size, format and every pixel byte with stored references,
 * then checks the exceptions raised for damaged data and for a failing stream. Data goes from
 * fixture file to memory stream to image, and error_of turns a thrown exception into its message
 * so it can be compared.
 */
#include <gtest/gtest.h>
#include "graphics/image_loader.h"
#include "graphics/jpeg_loader.h"
#include "image_test_support.h"

using namespace Qor::Graphics;
using namespace QorTest;

TEST(JpegLoaderTest, PixelsEqualDjpeg)
{
	struct Case { const char* file; const char* ref; };
	const Case cases[] =
	{
		{ "photo.jpg", "photo.ref" },
		{ "progressive.jpg", "progressive.ref" },
		// One grey component: libjpeg gives three equal bytes.
		{ "gray.jpg", "gray_jpeg.ref" },
	};
	for(const Case& c: cases)
	{
		SCOPED_TRACE(c.file);
		Image image = decode(read_fixture(c.file));
		EXPECT_EQ(image.get_format(), RGB);
		EXPECT_EQ(image.get_width(), 37u);
		EXPECT_EQ(image.get_height(), 21u);
		// Rows are packed without padding: 37 pixels of 3 bytes give 111.
		EXPECT_EQ(image.get_stride(), 37u*3);
		EXPECT_EQ(pixels(image), read_fixture(c.ref));
	}
}

TEST(JpegLoaderTest, DamagedDataIsBadImageData)
{
	std::string jpeg = read_fixture("photo.jpg");
	// Start marker followed directly by end marker: well formed, but without a frame.
	std::string no_image = jpeg.substr(0, 2)+"\xFF\xD9";
	struct Case { std::string bytes; const char* message; };
	const Case cases[] =
	{
		{ jpeg.substr(0, 3), "Premature end of input file" },
		{ jpeg.substr(0, jpeg.size()/3), "Premature end of input file" },
		{ jpeg.substr(0, jpeg.size()-40), "Premature end of input file" },
		{ no_image, "JPEG datastream contains no image" },
	};
	for(const Case& c: cases)
		EXPECT_EQ(error_of<bad_image_data>([&]{ decode(c.bytes); }), c.message) << c.bytes.size();
}

TEST(JpegLoaderTest, StreamErrorsPassThroughUnchanged)
{
	// A budget of 0 makes the first non-empty read throw.
	FailingMemory mem(read_fixture("photo.jpg"), 0);
	JpegLoader loader(mem);
	Image image;
	EXPECT_EQ(error_of<std::runtime_error>([&]{ image.load(loader); }), "device gone");
	EXPECT_EQ(loader.get_state(), 0);
}
