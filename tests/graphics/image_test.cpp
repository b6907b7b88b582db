/*
 * Tests who owns an image's pixels and in which order a loader may be used. An image can hold
 * headers alone, pixels it allocated itself, or a pointer into the caller's buffer; copies of the
 * last kind must get storage of their own. FixtureLoader supplies a fresh PNG loader for each
 * scenario, because a loader goes through its phases once.
 */
#include <vector>
#include <gtest/gtest.h>
#include "graphics/image.h"
#include "graphics/image_loader.h"
#include "graphics/png_loader.h"
#include "image_test_support.h"

using namespace Qor::Graphics;
using namespace QorTest;

namespace {

/// A PNG loader over a fixture held in memory.
struct FixtureLoader
{
	// The order of these members matters: mem points into bytes and loader reads from mem, so they
	// are initialised in this order and destroyed in reverse.
	std::string bytes;
	Qor::IO::Memory mem;
	PngLoader loader;

	explicit FixtureLoader(const char* name):
		bytes(read_fixture(name)),
		mem(bytes.data(), bytes.size()),
		loader(mem)
	{ }
};

} // namespace

TEST(ImageTest, DefaultAndCopyWithoutData)
{
	Image empty;
	EXPECT_EQ(empty.get_format(), RGB);
	EXPECT_EQ(empty.get_width(), 0u);
	EXPECT_EQ(empty.get_stride(), 0u);
	EXPECT_EQ(empty.get_pixels(), nullptr);

	FixtureLoader rgba("rgba.png");
	Image headers;
	// After the headers the size is known, with a stride of 7*4 = 28, but no pixels exist. The
	// copy has to cope with that null pointer.
	headers.load_headers(rgba.loader);
	Image copy(headers);
	EXPECT_EQ(copy.get_format(), RGBA);
	EXPECT_EQ(copy.get_width(), 7u);
	EXPECT_EQ(copy.get_height(), 5u);
	EXPECT_EQ(copy.get_stride(), 28u);
	EXPECT_EQ(copy.get_pixels(), nullptr);
}

TEST(ImageTest, LoadIntoCallersBufferThenCopyOwns)
{
	FixtureLoader rgb("rgb.png");
	Image image;
	image.load_headers(rgb.loader);
	// The headers must come first, as they supply the size: 21*5 = 105 bytes.
	std::vector<char> buffer(image.get_stride()*image.get_height());
	image.load_into(rgb.loader, buffer.data());
	// The image refers to the buffer directly, so the buffer has to outlive it.
	EXPECT_EQ(image.get_pixels(), buffer.data());
	EXPECT_EQ(std::string(buffer.begin(), buffer.end()), read_fixture("rgb.ref"));

	Image copy(image);
	Image assigned;
	assigned = image;
	// Wipes the source, so a copy that merely shared the buffer would now read as zeros.
	buffer.assign(buffer.size(), 0);
	for(const Image* i: { &copy, &assigned })
	{
		EXPECT_NE(i->get_pixels(), buffer.data());
		EXPECT_EQ(pixels(*i), read_fixture("rgb.ref"));
	}
	// Self-assignment must not release the pixels before they are copied.
	assigned = assigned;
	EXPECT_EQ(pixels(assigned), read_fixture("rgb.ref"));
	assigned = Image();
	EXPECT_EQ(assigned.get_pixels(), nullptr);
}

TEST(ImageTest, LoadIntoOnFreshLoaderKeepsCallersBufferUntouched)
{
	FixtureLoader rgb("rgb.png");
	Image image;
	// Large enough for the picture, 7*3*5 = 105, so its size is no reason for leaving it unused.
	// The loader has not read its headers yet, and in that state the image takes storage of its
	// own.
	std::vector<char> buffer(105, 'z');
	image.load_into(rgb.loader, buffer.data());
	EXPECT_NE(image.get_pixels(), buffer.data());
	EXPECT_EQ(pixels(image), read_fixture("rgb.ref"));
	EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(105, 'z'));
}

TEST(ImageTest, LoaderPhasesRunOnce)
{
	FixtureLoader first("rgb.png");
	Image image;
	image.load(first.loader);
	// The state is 1 after the headers and 2 after the pixels; the checks below show that a
	// finished phase cannot be repeated.
	EXPECT_EQ(first.loader.get_state(), 2);
	EXPECT_EQ(error_of<std::logic_error>([&]{ image.load(first.loader); }), "already loaded");
	EXPECT_EQ(error_of<std::logic_error>([&]{ image.load_headers(first.loader); }), "headers already loaded");

	FixtureLoader second("rgb.png");
	image.load_headers(second.loader);
	EXPECT_EQ(second.loader.get_state(), 1);
	EXPECT_EQ(error_of<std::logic_error>([&]{ image.load_headers(second.loader); }), "headers already loaded");
	// Continues from the headers already read instead of reading them again, which would throw.
	image.load(second.loader);
	EXPECT_EQ(pixels(image), read_fixture("rgb.ref"));
}
