// 3D and 2D array textures against Mesa: level counts, sizes, strip images and layer uploads read back.
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/backends/opengl/gl_api.h"
#include "gl/error.h"
#include "gl/texture_2d_array.h"
#include "gl/texture_3d.h"
#include "tests/gl/gl_images.h"
#include "tests/gl/gl_device_fixture.h"

using namespace Qor::GL;
using Bytes = std::vector<unsigned char>;

namespace {

using Texture3DTest = QorTest::GLDeviceTest;

// Level 0 of a texture as GL holds it, RGBA8.
Bytes read_back(const Texture3D& tex, unsigned level = 0)
{
	// The target is taken from the texture, so this serves both volumes and arrays. Four bytes per
	// texel are assumed because the read asks for RGBA.
	const Texture3D::LevelSize ls = tex.get_level_size(level);
	Bytes pixels(std::size_t(ls.width)*ls.height*ls.depth*4);
	// Lets the library give up its scratch binding first, so the raw binds below do not contradict
	// what it has recorded.
	OpenGLTexture::unbind_scratch();
	glBindTexture(tex.get_target(), tex.get_id());
	// Rows of four-byte texels already meet the default pack alignment of 4, so they arrive
	// without padding.
	glGetTexImage(tex.get_target(), level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	glBindTexture(tex.get_target(), 0);
	return pixels;
}

} // namespace

TEST_F(Texture3DTest, LevelCountsAndLevelSizes)
{
	Texture3D cube_volume;
	cube_volume.storage(RGBA8, 64, 64, 64, 0);
	// Sizes 64, 32, ..., 1 make seven levels.
	EXPECT_EQ(7U, cube_volume.get_n_levels());

	Texture3D deep;
	deep.storage(RGBA8, 16, 16, 1024, 0);
	// Depth counts like the other sides: 1024 needs eleven levels, although 16 alone would need
	// five.
	EXPECT_EQ(11U, deep.get_n_levels());

	// The layer count of an array does not lengthen the chain.
	Texture2DArray layers;
	layers.storage(RGBA8, 16, 16, 1024, 0);
	EXPECT_EQ(5U, layers.get_n_levels());

	Texture3D flat;
	flat.storage(R8, 16, 4, 1, 0);
	// Level 3 of 16x4x1 is 2x1x1, with height and depth held at 1. The chain ends at level 4, so
	// level 5 has no size at all.
	const Texture3D::LevelSize l3 = flat.get_level_size(3);
	EXPECT_EQ(2U, l3.width);
	EXPECT_EQ(1U, l3.height);
	EXPECT_EQ(1U, l3.depth);
	const Texture3D::LevelSize l5 = flat.get_level_size(5);
	EXPECT_EQ(0U, l5.width+l5.height+l5.depth);

	Texture2DArray ten;
	ten.storage(RGBA8, 64, 64, 10, 0);
	// Width and height are quartered at level 2, but all ten layers remain.
	const Texture3D::LevelSize a2 = ten.get_level_size(2);
	EXPECT_EQ(16U, a2.width);
	EXPECT_EQ(16U, a2.height);
	EXPECT_EQ(10U, a2.depth);
}

TEST_F(Texture3DTest, DataSizeCountsEveryLevelAndLayer)
{
	Texture3D volume;
	EXPECT_EQ(0U, volume.get_data_size());
	volume.storage(R8, 4, 4, 4, 3);
	// A volume shrinks in all three directions: 4*4*4, 2*2*2 and 1 texels of one byte.
	EXPECT_EQ(64U+8U+1U, volume.get_data_size());

	Texture2DArray layers;
	layers.storage(R8, 4, 4, 10, 3);
	// In an array each level keeps the ten layers: 16*10, 4*10 and 1*10.
	EXPECT_EQ(160U+40U+10U, layers.get_data_size());
}

TEST_F(Texture3DTest, StorageIsFixedOnce)
{
	Texture3D tex;
	// One zero side is enough for a refusal, and it leaves no storage, so the upload after it
	// fails as well.
	EXPECT_THROW(tex.storage(RGBA8, 4, 0, 4, 0), std::invalid_argument);
	EXPECT_THROW(tex.sub_image(0, 0, 0, 0, 1, 1, 1, "abcd"), invalid_operation);
	tex.storage(RGBA8, 4, 4, 4, 0);
	const std::uint32_t id = tex.get_id();
	tex.storage(RGBA8, 4, 4, 4, 0);
	// The full chain for 4x4x4 is three levels, so 0 and 3 both repeat the first request and keep
	// the GL name. Two levels do not match.
	tex.storage(RGBA8, 4, 4, 4, 3);
	EXPECT_EQ(id, tex.get_id());
	EXPECT_THROW(tex.storage(RGBA8, 4, 4, 2, 0), incompatible_data);
	EXPECT_THROW(tex.storage(RGBA8, 4, 4, 4, 2), incompatible_data);
	EXPECT_THROW(tex.storage(RGB8, 4, 4, 4, 0), incompatible_data);

	const Bytes data(4*4*4*4);
	EXPECT_THROW(tex.sub_image(3, 0, 0, 0, 1, 1, 1, data.data()), std::out_of_range);
	EXPECT_THROW(tex.sub_image(0, 2, 0, 0, 3, 1, 1, data.data()), std::out_of_range);
	// The z offset plus 2 wraps to 1 in 32 bits and would seem to fit a depth of 4.
	EXPECT_THROW(tex.sub_image(0, 0, 0, 4294967295U, 1, 1, 2, data.data()), std::out_of_range);
	// A level needs all of its texels.
	EXPECT_THROW(tex.image(0, data.data(), data.size()-1), incompatible_data);
	tex.image(0, data.data(), data.size());
}

TEST_F(Texture3DTest, StripImageBecomesSlices)
{
	Texture3D volume;
	// The strip is cut into squares as wide as the picture: 256/64 gives four slices of 64x64.
	volume.image(QorTest::gl_image("strip_64x256.png"), 0);
	EXPECT_EQ(64U, volume.get_width());
	EXPECT_EQ(64U, volume.get_height());
	EXPECT_EQ(4U, volume.get_depth());
	EXPECT_EQ(7U, volume.get_n_levels());
	// Slice 0 is the bottom square of the picture: red, then green, blue, yellow.
	const Bytes pixels = read_back(volume);
	const unsigned char expected[4][4] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 }, { 255, 255, 0, 255 } };
	// Looks at the last texel of each slice. For z = 1 that is 16384+4095*4 = 32764, the final
	// four bytes of the slice, so a slice that starts too early or too late would show its
	// neighbour's colour.
	for(unsigned z=0; z<4; ++z)
		EXPECT_EQ(0, std::memcmp(expected[z], &pixels[z*64*64*4+(63*64+63)*4], 4)) << "slice " << z;

	Texture2DArray layers;
	layers.image(QorTest::gl_image("strip_64x256.png"), 1);
	EXPECT_EQ(4U, layers.get_depth());
	EXPECT_EQ(1U, layers.get_n_levels());

	Texture3D other;
	try
	{
		// 200 is not a multiple of 64: three slices leave 8 rows over. The refusal has to come
		// before any GL texture is made.
		other.image(QorTest::gl_image("strip_64x200.png"), 0);
		ADD_FAILURE() << "a strip of unequal slices was taken";
	}
	catch(const incompatible_data& e)
	{
		EXPECT_STREQ("Texture3D::load_image", e.what());
	}
	EXPECT_EQ(0U, other.get_id());
}

TEST_F(Texture3DTest, StripOfWidthZeroIsRefused)
{
	// An image that holds nothing yet has width 0: no division by it.
	const Qor::Graphics::Image img;
	// Makes sure that the width really is zero, for otherwise the refusals below could have
	// another cause.
	ASSERT_EQ(0U, img.get_width());
	Texture3D volume;
	EXPECT_THROW(volume.image(img, 0), incompatible_data);
	Texture2DArray layers;
	EXPECT_THROW(layers.image(img, 0), incompatible_data);
	EXPECT_EQ(0U, layers.get_depth());
}

TEST_F(Texture3DTest, LayerUploads)
{
	Texture2DArray layers;
	EXPECT_THROW(layers.layer_image(0, 0, QorTest::gl_image("layer_4.png")), invalid_operation);
	layers.storage(RGBA8, 4, 4, 10, 1);
	Bytes data(4*4*4, 7);
	try
	{
		// Layers are numbered 0 to 9, so 10 is the first one outside.
		layers.layer_image(0, 10, data.data());
		ADD_FAILURE() << "layer 10 of 10 was taken";
	}
	catch(const std::out_of_range& e)
	{
		EXPECT_STREQ("Texture2DArray::layer_image", e.what());
	}
	// The storage has one level, so level 1 is refused even though the layer exists.
	EXPECT_THROW(layers.layer_image(1, 0, data.data()), std::out_of_range);
	layers.layer_image(0, 9, data.data());
	layers.layer_image(0, 3, QorTest::gl_image("layer_4.png"));

	const Bytes pixels = read_back(layers);
	const std::size_t layer_bytes = 4*4*4;
	// Layer 9 is the last one and starts at byte 9*64 = 576, so the range to the end is exactly
	// that layer.
	EXPECT_EQ(Bytes(layer_bytes, 7), Bytes(pixels.begin()+9*layer_bytes, pixels.end()));
	const unsigned char red[4] = { 255, 0, 0, 255 };
	EXPECT_EQ(0, std::memcmp(red, &pixels[3*layer_bytes], 4));
	// Nothing was uploaded to layer 2. A 255 here would mean that the image went one layer too
	// low.
	EXPECT_EQ(0, pixels[2*layer_bytes]);

	// An image has to match a layer in both size and pixel format, as it is neither scaled nor
	// converted.
	EXPECT_THROW(layers.layer_image(0, 0, QorTest::gl_image("layer_5x4.png")), incompatible_data);
	EXPECT_THROW(layers.layer_image(0, 0, QorTest::gl_image("layer_4_rgb.png")), incompatible_data);
}

TEST_F(Texture3DTest, SrgbArrayTakesImagesLikeLinearOne)
{
	Texture2DArray srgb;
	srgb.storage(SRGB8_ALPHA8, 4, 4, 2, 1);
	// The same picture goes into an RGBA8 array above. The comparison of formats has to look past
	// the sRGB encoding, or this call would throw and fail the test.
	srgb.layer_image(0, 0, QorTest::gl_image("layer_4.png"));
}
