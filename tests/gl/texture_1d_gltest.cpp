// 1D textures against Mesa.
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/io/memory.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/device.h"
#include "gl/error.h"
#include "gl/texture_2d.h"
#include "gl/texture_1d.h"
#include "graphics/image.h"
#include "tests/gl/gl_device_fixture.h"

using namespace Qor::GL;
using Bytes = std::vector<unsigned char>;

namespace {

using Texture1DTest = QorTest::GLDeviceTest;

// The buffer is sized from the storage format, but the read asks for one red byte per texel, so
// this fits single-channel 8-bit textures such as R8. The raw bind bypasses the library's own
// scratch binding, hence the unbind_scratch at the end.
Bytes read_back(const Texture1D& tex, unsigned level)
{
	Bytes texels(tex.get_level_size(level)*get_pixel_size(tex.get_storage_format()));
	glBindTexture(GL_TEXTURE_1D, tex.get_id());
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glGetTexImage(GL_TEXTURE_1D, level, GL_RED, GL_UNSIGNED_BYTE, texels.data());
	glBindTexture(GL_TEXTURE_1D, 0);
	OpenGLTexture::unbind_scratch();
	return texels;
}

// An uncompressed 24-bit BMP whose bytes count up from 1.
std::string bmp24(unsigned width, unsigned height)
{
	// Rows are padded up to a multiple of four bytes: a width of 5 gives 15 bytes, and (15+3)&~3
	// is 16.
	const unsigned stride = (width*3+3)&~3U;
	// The pixels start at byte 54, after a 14-byte file header and a 40-byte info header.
	const unsigned size = 54+stride*height;
	// Appends the low n bytes of v, lowest first, as BMP fields need whatever the host's byte
	// order: 54 in four bytes becomes 54, 0, 0, 0.
	auto le = [](std::string& s, unsigned v, int n) { for(int i=0; i<n; ++i) s += static_cast<char>((v>>(8*i))&0xFF); };
	std::string f = "BM";
	le(f, size, 4); le(f, 0, 4); le(f, 54, 4);
	le(f, 40, 4); le(f, width, 4); le(f, height, 4); le(f, 1, 2); le(f, 24, 2);
	le(f, 0, 4); le(f, stride*height, 4); le(f, 2835, 4); le(f, 2835, 4); le(f, 0, 4); le(f, 0, 4);
	// The padding is counted too, so in a 5x1 picture bytes 1 to 15 are texels and 16 is padding.
	for(unsigned i=0; i<stride*height; ++i)
		f += static_cast<char>(i+1);
	return f;
}

} // namespace

TEST_F(Texture1DTest, StorageLevelsAndSize)
{
	// Halving 256 down to 1 gives 9 levels. A request of 0 means the full chain, and one beyond it
	// is cut to its length.
	const struct { unsigned width, requested, levels; } cases[] = { { 256, 0, 9 }, { 256, 20, 9 }, { 256, 1, 1 }, { 1, 0, 1 } };
	for(const auto& c: cases)
	{
		Texture1D tex;
		EXPECT_EQ(0U, tex.get_data_size());
		tex.storage(R8, c.width, c.requested);
		EXPECT_EQ(c.levels, tex.get_n_levels()) << c.width << " " << c.requested;
	}

	Texture1D tex;
	tex.storage(R8, 256, 0);
	// One byte per texel over all levels: 256+128+...+1 = 511.
	EXPECT_EQ(511U, tex.get_data_size());
	EXPECT_EQ(32U, tex.get_level_size(3));
	EXPECT_NO_THROW(tex.storage(R8, 256, 0));
	// Nine is what 0 came to at the first call, so both describe the storage already there.
	EXPECT_NO_THROW(tex.storage(R8, 256, 9));
	// The repeat test comes before the zero-width test.
	for(unsigned width: { 128U, 0U })
		EXPECT_THROW(tex.storage(R8, width, 0), incompatible_data) << width;
	EXPECT_THROW(tex.storage(RG8, 256, 0), incompatible_data);
	EXPECT_THROW(tex.storage(R8, 256, 4), incompatible_data);

	Texture1D empty;
	// Without earlier storage there is nothing to compare with, so a zero width is reported as a
	// bad argument.
	EXPECT_THROW(empty.storage(R8, 0, 0), std::invalid_argument);
}

TEST_F(Texture1DTest, Uploads)
{
	Texture1D tex;
	const Bytes data(256);
	EXPECT_THROW(tex.sub_image(0, 0, 1, data.data()), invalid_operation);
	tex.storage(R8, 256, 0);
	// 250+6 ends exactly at the width of 256, while one texel more does not fit.
	EXPECT_NO_THROW(tex.sub_image(0, 250, 6, data.data()));
	EXPECT_THROW(tex.sub_image(0, 250, 7, data.data()), std::out_of_range);
	// In 32 bits 0xFFFFFFFF+2 wraps to 1, which a plain check of the sum against the width would
	// let through.
	EXPECT_THROW(tex.sub_image(0, 0xFFFFFFFFU, 2, data.data()), std::out_of_range);
	EXPECT_THROW(tex.sub_image(9, 0, 1, data.data()), std::out_of_range);

	Bytes level3(32);
	// The values run from 1 to 94 without repeating, so a shifted or partial upload shows up in
	// the comparison.
	for(unsigned i=0; i<level3.size(); ++i)
		level3[i] = 3*i+1;
	EXPECT_THROW(tex.image(3, level3.data(), 31), incompatible_data);
	tex.image(3, level3.data(), level3.size());
	EXPECT_EQ(level3, read_back(tex, 3));
}

TEST_F(Texture1DTest, Images)
{
	// Five texels make a 15-byte row, padded to 16 in the file.
	const std::string one_row = bmp24(5, 1);
	Qor::Graphics::Image img;
	Qor::IO::Memory mem(one_row.data(), one_row.size());
	img.load_io(mem);
	// The rest only tests the removal of padding if the loaded row really has it.
	ASSERT_EQ(16U, img.get_stride());

	Texture1D tex;
	tex.image(img, 0);
	EXPECT_EQ(5U, tex.get_width());
	// Widths 5, 2 and 1 make three levels.
	EXPECT_EQ(3U, tex.get_n_levels());
	EXPECT_EQ(BGR8, tex.get_format());
	Bytes texels(15);
	glBindTexture(GL_TEXTURE_1D, tex.get_id());
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	// A read-back ignores the swizzle, so the texels come back in the file's own byte order
	// although GL_RGB is asked for. The comparison stops at byte 69, before the padding byte.
	glGetTexImage(GL_TEXTURE_1D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
	glBindTexture(GL_TEXTURE_1D, 0);
	OpenGLTexture::unbind_scratch();
	EXPECT_EQ(Bytes(one_row.begin()+54, one_row.begin()+69), texels);

	const std::string two_rows = bmp24(5, 2);
	Qor::IO::Memory mem2(two_rows.data(), two_rows.size());
	img.load_io(mem2);
	Texture1D other;
	// A picture of two rows cannot become a 1D texture. The refusal leaves an empty texture
	// without size or name, and a filled one as it was.
	EXPECT_THROW(other.image(img, 0), incompatible_data);
	EXPECT_EQ(0U, other.get_width());
	EXPECT_EQ(0U, other.get_id());
	EXPECT_THROW(tex.image(img, 0), incompatible_data);
	EXPECT_EQ(5U, tex.get_width());
}

TEST_F(Texture1DTest, ScratchBindingChangesTarget)
{
		Texture2D flat;
	flat.storage(RGBA8, 4, 4, 1);
	Texture1D row;
	row.storage(R8, 4, 1);
	// The bindings only tell something when the library had to bind the texture to work on it.
	if(device.scratch_texture!=&row)
		GTEST_SKIP() << "direct state access binds nothing";
	GLint name = -1;
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
	// Making the 1D texture the scratch texture has to release the 2D target, or the earlier
	// texture would stay bound there unnoticed.
	EXPECT_EQ(0, name);
	glGetIntegerv(GL_TEXTURE_BINDING_1D, &name);
	EXPECT_EQ(GLint(row.get_id()), name);
}
