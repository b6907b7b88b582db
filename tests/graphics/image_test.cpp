#include <vector>
#include <gtest/gtest.h>
#include "graphics/image.h"
#include "graphics/image_loader.h"
#include "graphics/png_loader.h"
#include "image_test_support.h"

using namespace Qor::Graphics;
using namespace QorTest;

TEST(ImageTest, DefaultAndCopyWithoutData)
{
	Image empty;
	EXPECT_EQ(empty.get_format(), RGB);
	EXPECT_EQ(empty.get_width(), 0u);
	EXPECT_EQ(empty.get_stride(), 0u);
	EXPECT_EQ(empty.get_pixels(), nullptr);

	std::string png = read_fixture("rgba.png");
	Qor::IO::Memory mem(png.data(), png.size());
	PngLoader loader(mem);
	Image headers;
	headers.load_headers(loader);
	Image copy(headers);
	EXPECT_EQ(copy.get_format(), RGBA);
	EXPECT_EQ(copy.get_width(), 7u);
	EXPECT_EQ(copy.get_height(), 5u);
	EXPECT_EQ(copy.get_stride(), 28u);
	EXPECT_EQ(copy.get_pixels(), nullptr);
}

TEST(ImageTest, LoadIntoCallersBufferThenCopyOwns)
{
	std::string png = read_fixture("rgb.png");
	Qor::IO::Memory mem(png.data(), png.size());
	PngLoader loader(mem);
	Image image;
	image.load_headers(loader);
	std::vector<char> buffer(image.get_stride()*image.get_height());
	image.load_into(loader, buffer.data());
	EXPECT_EQ(image.get_pixels(), buffer.data());
	EXPECT_EQ(std::string(buffer.begin(), buffer.end()), read_fixture("rgb.ref"));

	Image copy(image);
	Image assigned;
	assigned = image;
	buffer.assign(buffer.size(), 0);
	for(const Image* i: { &copy, &assigned })
	{
		EXPECT_NE(i->get_pixels(), buffer.data());
		EXPECT_EQ(pixels(*i), read_fixture("rgb.ref"));
	}
	assigned = assigned;
	EXPECT_EQ(pixels(assigned), read_fixture("rgb.ref"));
	assigned = Image();
	EXPECT_EQ(assigned.get_pixels(), nullptr);
}

TEST(ImageTest, LoadIntoOnFreshLoaderKeepsCallersBufferUntouched)
{
	std::string png = read_fixture("rgb.png");
	Qor::IO::Memory mem(png.data(), png.size());
	PngLoader loader(mem);
	Image image;
	std::vector<char> buffer(105, 'z');
	image.load_into(loader, buffer.data());
	EXPECT_NE(image.get_pixels(), buffer.data());
	EXPECT_EQ(pixels(image), read_fixture("rgb.ref"));
	EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(105, 'z'));
}

TEST(ImageTest, LoaderPhasesRunOnce)
{
	std::string png = read_fixture("rgb.png");
	Qor::IO::Memory mem(png.data(), png.size());
	PngLoader loader(mem);
	Image image;
	image.load(loader);
	EXPECT_EQ(loader.get_state(), 2);
	EXPECT_EQ(error_of<std::logic_error>([&]{ image.load(loader); }), "already loaded");
	EXPECT_EQ(error_of<std::logic_error>([&]{ image.load_headers(loader); }), "headers already loaded");

	Qor::IO::Memory mem2(png.data(), png.size());
	PngLoader loader2(mem2);
	image.load_headers(loader2);
	EXPECT_EQ(error_of<std::logic_error>([&]{ image.load_headers(loader2); }), "headers already loaded");
	image.load(loader2);
	EXPECT_EQ(pixels(image), read_fixture("rgb.ref"));
}
