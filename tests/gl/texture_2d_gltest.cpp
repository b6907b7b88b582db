// 2D textures against Mesa: storage rules, region checks, image uploads read back.
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>
#include <gtest/gtest.h>
#include "gl/backends/opengl/gl_api.h"
#include "gl/device.h"
#include "gl/error.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/texture_2d.h"
#include "graphics/image.h"
#include "tests/gl/gl_device_fixture.h"

using namespace Qor::GL;
using Bytes = std::vector<unsigned char>;

namespace {

using Texture2DTest = QorTest::GLDeviceTest;

// Copies the pixels inside the callback, so the result does not depend on how long the pointer
// passed to it stays valid. The caller gives the level's size, and the storage format sets the
// bytes per pixel: 1 for R8, 4 for RGBA8.
Bytes read_back(const Texture2D& tex, unsigned level, unsigned w, unsigned h)
{
	Bytes pixels;
	tex.get_image(level, 0, 0, w, h, [&](const void* data) {
		const unsigned char* p = static_cast<const unsigned char*>(data);
		pixels.assign(p, p+std::size_t(w)*h*get_pixel_size(tex.get_storage_format()));
	});
	return pixels;
}

Bytes read_file(const std::string& name)
{
	// A file that cannot be opened gives an empty result instead of an error, so a missing
	// reference shows up as a failed comparison with the pixels.
	std::ifstream in(std::string(QOR_TEST_IMAGES "/")+name, std::ios::binary);
	return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The texture's swizzle as the driver reports it.
std::vector<GLint> swizzle_of(const Texture2D& tex)
{
	std::vector<GLint> swizzle(4);
	glBindTexture(GL_TEXTURE_2D, tex.get_id());
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle.data());
	glBindTexture(GL_TEXTURE_2D, 0);
	OpenGLTexture::unbind_scratch();
	return swizzle;
}

// Asks the driver for the format of level 0, independently of what the texture object says about
// itself.
GLint internal_format_of(const Texture2D& tex)
{
	GLint fmt = 0;
	glBindTexture(GL_TEXTURE_2D, tex.get_id());
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &fmt);
	glBindTexture(GL_TEXTURE_2D, 0);
	OpenGLTexture::unbind_scratch();
	return fmt;
}

} // namespace

TEST_F(Texture2DTest, StorageLevels)
{
	// The longer side sets the chain: 256 gives 9 levels though 128 alone would give 8. Requests
	// within the chain are kept, and larger ones are cut to 9.
	const struct { unsigned requested, levels; } cases[] = { { 0, 9 }, { 1, 1 }, { 20, 9 }, { 8, 8 } };
	for(const auto& c: cases)
	{
		Texture2D tex;
		tex.storage(RGBA8, 256, 128, c.requested);
		EXPECT_EQ(c.levels, tex.get_n_levels()) << c.requested;
		EXPECT_EQ(256U, tex.get_width());
		EXPECT_EQ(128U, tex.get_height());
	}

	Texture2D tex;
	tex.storage(RGBA8, 256, 128, 0);
	EXPECT_NO_THROW(tex.storage(RGBA8, 256, 128, 0));
	EXPECT_NO_THROW(tex.storage(RGBA8, 256, 128, 9));
	// Once storage exists, a new request has to describe it. Twenty levels would be cut to 9 on a
	// fresh texture but are refused here, and a zero height counts as a mismatch, not as a bad
	// argument.
	const struct { PixelFormat fmt; unsigned w, h, levels; } refused[] =
	{
		{ RGBA8, 256, 128, 20 }, { RGBA8, 256, 128, 1 }, { RGB8, 256, 128, 0 }, { RGBA8, 128, 128, 0 }, { RGBA8, 256, 0, 0 }
	};
	for(const auto& r: refused)
	{
		// The message is checked as well as the type, which EXPECT_THROW cannot do. ADD_FAILURE
		// covers the case where nothing is thrown.
		try
		{
			tex.storage(r.fmt, r.w, r.h, r.levels);
			ADD_FAILURE() << "accepted " << r.w << "x" << r.h << " levels " << r.levels;
		}
		catch(const incompatible_data& e)
		{
			EXPECT_STREQ("Texture2D::storage", e.what());
		}
	}
	// None of the refused calls may have touched the existing description.
	EXPECT_EQ(9U, tex.get_n_levels());
}

TEST_F(Texture2DTest, ZeroSizeLeavesNoStorage)
{
	Texture2D tex;
	// The sizes are checked before anything is recorded or created, so the texture is still empty
	// afterwards and can be given valid storage.
	EXPECT_THROW(tex.storage(RGBA8, 0, 16, 0), std::invalid_argument);
	EXPECT_THROW(tex.storage(RGBA8, 16, 0, 0), std::invalid_argument);
	EXPECT_EQ(0U, tex.get_width());
	EXPECT_EQ(0U, tex.get_id());
	EXPECT_NO_THROW(tex.storage(RGBA8, 16, 16, 0));
}

TEST_F(Texture2DTest, RepeatedStorageKeepsContents)
{
	Texture2D tex;
	tex.storage(RGBA8, 2, 2, 1);
	const Bytes pixels = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
	tex.image(0, pixels.data(), pixels.size());
	const unsigned name = tex.get_id();
	// A full chain for 2x2 would have two levels, yet 0 is accepted for this one-level texture: on
	// a repeat it fits whatever count is there. The same GL name and the same pixels show that
	// nothing was made anew.
	tex.storage(RGBA8, 2, 2, 0);
	EXPECT_EQ(name, tex.get_id());
	EXPECT_EQ(pixels, read_back(tex, 0, 2, 2));
}

TEST_F(Texture2DTest, RegionChecks)
{
	Texture2D tex;
	const Bytes pixels(64*4);
	// Without storage the call itself is wrong, whatever the region, so the error is
	// invalid_operation and not out_of_range.
	EXPECT_THROW(tex.sub_image(0, 0, 0, 1, 1, pixels.data()), invalid_operation);
	EXPECT_THROW(tex.image(0, pixels.data(), pixels.size()), invalid_operation);

	tex.storage(RGBA8, 4, 4, 0);
	// A region may touch the edge but not pass it. An empty one at x = 4 is accepted, while x = 5
	// is refused even with no width. For the wrapping cases, 0xFFFFFFFF+2 is 1 in 32 bits and
	// would look as if it fitted. A 4x4 texture has levels 0 to 2, the last being 1x1.
	const struct { unsigned level, x, y, w, h; bool ok; } cases[] =
	{
		{ 0, 2, 0, 3, 1, false },
		{ 0, 4, 0, 0, 1, true },
		{ 0, 0, 0, 4, 4, true },
		{ 0, 0, 3, 4, 2, false },
		{ 0, 5, 0, 0, 0, false },
		// Sums that wrap around in 32 bits.
		{ 0, 0xFFFFFFFFU, 0, 2, 1, false },
		{ 0, 2, 0, 0xFFFFFFFFU, 1, false },
		{ 0, 0, 0xFFFFFFF0U, 1, 0x20, false },
		{ 2, 0, 0, 1, 1, true },
		{ 3, 0, 0, 1, 1, false }
	};
	for(const auto& c: cases)
	{
		// Names the case in any failure message, since all cases share the same two expectations.
		SCOPED_TRACE(testing::Message() << c.level << " " << c.x << " " << c.y << " " << c.w << " " << c.h);
		if(c.ok)
			EXPECT_NO_THROW(tex.sub_image(c.level, c.x, c.y, c.w, c.h, pixels.data()));
		else
			EXPECT_THROW(tex.sub_image(c.level, c.x, c.y, c.w, c.h, pixels.data()), std::out_of_range);
	}
}

TEST_F(Texture2DTest, WholeLevelUploads)
{
	Texture2D tex;
	tex.storage(RGBA8, 16, 4, 0);
	// Each side is halved on its own and stops at 1: 16x4 becomes 4x1 at level 2 and 2x1 at level
	// 3, where 4>>3 would give 0.
	const Texture2D::LevelSize l2 = tex.get_level_size(2);
	EXPECT_EQ(4U, l2.width);
	EXPECT_EQ(1U, l2.height);
	EXPECT_EQ(2U, tex.get_level_size(3).width);
	EXPECT_EQ(1U, tex.get_level_size(3).height);

	Bytes level2(4*4);
	// Sixteen different values from 1 to 106, so misplaced bytes are noticed.
	for(std::size_t i=0; i<level2.size(); ++i)
		level2[i] = i*7+1;
	try
	{
		// Level 2 needs 4*1*4 = 16 bytes, and even one byte less is refused before anything is
		// uploaded.
		tex.image(2, level2.data(), level2.size()-1);
		ADD_FAILURE() << "short data accepted";
	}
	catch(const incompatible_data& e)
	{
		EXPECT_STREQ("Texture2D::image", e.what());
	}
	// Surplus bytes are ignored.
	Bytes longer = level2;
	longer.resize(100, 0xEE);
	tex.image(2, longer.data(), longer.size());
	EXPECT_EQ(level2, read_back(tex, 2, 4, 1));
	// The levels of a 16x4 texture are numbered 0 to 4.
	EXPECT_THROW(tex.image(5, level2.data(), level2.size()), std::out_of_range);

	Texture2D square;
	square.storage(R8, 16, 16, 0);
	// A level past the end has size 0x0. It is not held at 1x1 like the last real level, so
	// callers can tell the two apart.
	EXPECT_EQ(0U, square.get_level_size(5).width);
	EXPECT_EQ(0U, square.get_level_size(5).height);
}

TEST_F(Texture2DTest, DataSizeAndUnload)
{
	Texture2D tex;
	EXPECT_EQ(0U, tex.get_data_size());
	tex.storage(RGBA8, 256, 256, 0);
	// The nine levels hold 65536+16384+...+1 = 87381 texels of four bytes each.
	EXPECT_EQ(349524U, tex.get_data_size());
	// Unloading gives up the GL texture and its memory but not the size and level count, so the
	// data size falls to 0 while the width stays.
	tex.unload();
	EXPECT_EQ(0U, tex.get_data_size());
	EXPECT_EQ(0U, tex.get_id());
	EXPECT_EQ(256U, tex.get_width());
	EXPECT_EQ(9U, tex.get_n_levels());

	// The description survives: storage again makes the same texture.
	tex.storage(RGBA8, 256, 256, 0);
	EXPECT_NE(0U, tex.get_id());
	EXPECT_EQ(349524U, tex.get_data_size());
}

TEST_F(Texture2DTest, UnloadDropsScratchBinding)
{
		Texture2D tex;
	tex.storage(RGBA8, 4, 4, 1);
	// Direct state access binds nothing; the bind path leaves the texture scratch-bound.
	const bool bound = (device.scratch_texture==&tex);
	// Exactly one of the two ways applies, depending on whether the driver offers the extension.
	EXPECT_EQ(!GL_ARB_direct_state_access, bound);
	tex.unload();
	// A pointer left behind would make the device take a deleted texture for the bound one.
	EXPECT_EQ(nullptr, device.scratch_texture);
	if(bound)
	{
		// The starting value of -1 cannot be mistaken for the expected 0 if the query writes
		// nothing.
		GLint name = -1;
		glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
		EXPECT_EQ(0, name);
	}
	// A texture must be fully usable again after unloading, with new storage, upload and
	// read-back.
	tex.storage(RGBA8, 4, 4, 1);
	const Bytes pixels(64, 0x5A);
	tex.image(0, pixels.data(), pixels.size());
	EXPECT_EQ(pixels, read_back(tex, 0, 4, 4));
}

TEST_F(Texture2DTest, ImageFixturesReadBack)
{
	// Reference pixels made by ImageMagick and djpeg, bottom row first like the texture's rows.
	const struct { const char* file; const char* ref; PixelFormat format; PixelFormat stored; } cases[] =
	{
		{ "rgb.png", "rgb.ref", RGB8, RGB8 },
		{ "rgba.png", "rgba.ref", RGBA8, RGBA8 },
		{ "gray.png", "gray.ref", LUMINANCE8, R8 },
		{ "photo.jpg", "photo.ref", RGB8, RGB8 },
		{ "rgb24.bmp", "rgb24.ref", BGR8, RGB8 },
		{ "narrow24.bmp", "narrow24.ref", BGR8, RGB8 },
		{ "rgb32.bmp", "rgb32.ref", BGRA8, RGBA8 }
	};
	for(const auto& c: cases)
	{
		SCOPED_TRACE(c.file);
		Texture2D tex;
		// Only level 0 is compared, so a single level is enough.
		tex.image(std::string(QOR_TEST_IMAGES "/")+c.file, 1);
		EXPECT_EQ(c.format, tex.get_format());
		EXPECT_EQ(c.stored, tex.get_storage_format());
		EXPECT_EQ(1U, tex.get_n_levels());
		EXPECT_EQ(read_file(c.ref), read_back(tex, 0, tex.get_width(), tex.get_height()));
	}
}

TEST_F(Texture2DTest, SwizzlesReadBack)
{
	// The swizzle lets a shader see the picture's channels in their usual places. Grey goes to
	// red, green and blue alike, with alpha taken from green for RG8 and fixed at one for R8. BGRA
	// data has red and blue exchanged.
	const struct { const char* file; PixelFormat stored; std::vector<GLint> swizzle; } cases[] =
	{
		{ "gray_alpha.png", RG8, { GL_RED, GL_RED, GL_RED, GL_GREEN } },
		{ "gray.png", R8, { GL_RED, GL_RED, GL_RED, GL_ONE } },
		{ "rgb32.bmp", RGBA8, { GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA } },
		{ "rgba.png", RGBA8, { GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA } }
	};
	for(const auto& c: cases)
	{
		SCOPED_TRACE(c.file);
		Texture2D tex;
		tex.image(std::string(QOR_TEST_IMAGES "/")+c.file, 0);
		EXPECT_EQ(c.stored, tex.get_storage_format());
		EXPECT_EQ(c.swizzle, swizzle_of(tex));
	}

	// Grey and alpha read back as red and green: R and A of the RGBA reference.
	Texture2D tex;
	tex.image(std::string(QOR_TEST_IMAGES "/gray_alpha.png"), 1);
	const Bytes ref = read_file("gray_alpha.ref");
	Bytes expected;
	// Takes bytes 0 and 3 of each group of four: eight reference bytes give 0, 3, 4 and 7. The
	// bound i+3 keeps the reads inside a short file.
	for(std::size_t i=0; i+3<ref.size(); i += 4)
	{
		expected.push_back(ref[i]);
		expected.push_back(ref[i+3]);
	}
	EXPECT_EQ(expected, read_back(tex, 0, tex.get_width(), tex.get_height()));
}

TEST_F(Texture2DTest, SrgbImage)
{
	Texture2D tex;
	// The choice has to be made before the image creates the storage. The same file without it
	// gives RGBA8.
	tex.set_use_srgb_format(true);
	tex.image(std::string(QOR_TEST_IMAGES "/rgba.png"), 0);
	EXPECT_EQ(SRGB8_ALPHA8, tex.get_format());
	// Confirms that the driver was given the sRGB format too, not just the texture object.
	EXPECT_EQ(GLint(GL_SRGB8_ALPHA8), internal_format_of(tex));
}

TEST_F(Texture2DTest, MovedFromDeletesNothing)
{
	Texture2D first;
	first.storage(RGBA8, 4, 4, 1);
	const unsigned name = first.get_id();
	// The GL name moves to the new object and the old one is left with 0, so only one destructor
	// has a texture to delete.
	Texture2D second(std::move(first));
	EXPECT_EQ(0U, first.get_id());
	EXPECT_EQ(name, second.get_id());
	{
		// The inner scope ends the last owner's life, which must delete the GL texture while the
		// two emptied objects still exist.
		Texture2D gone(std::move(second));
	}
	EXPECT_FALSE(glIsTexture(name));
}
