// Cube textures against Mesa: storage, stacked and per-face images read back face by face, loaders.
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/io/memory.h"
#include "datafile/parser.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/error.h"
#include "gl/texture_cube.h"
#include "tests/gl/gl_images.h"
#include "tests/gl/own_process.h"
#include "tests/gl/gl_device_fixture.h"

using namespace Qor::GL;
using Bytes = std::vector<unsigned char>;

namespace {

using TextureCubeTest = QorTest::GLDeviceTest;

// One face of one level as GL holds it, RGBA8.
Bytes read_face(const TextureCube& cube, unsigned face, unsigned level = 0)
{
	// A cube has one edge length per level, which serves as both width and height.
	const unsigned s = cube.get_level_size(level);
	Bytes pixels(std::size_t(s)*s*4);
	OpenGLTexture::unbind_scratch();
	glBindTexture(GL_TEXTURE_CUBE_MAP, cube.get_id());
	// GL numbers the six face targets in a row from POSITIVE_X, in the same order as the library's
	// faces, so adding the face index gives the target.
	glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X+face, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
	return pixels;
}

void load(TextureCube& cube, const std::string& text)
{
	// The memory object reads from the text's own buffer, which lives until the parser is done.
	// The loader gets no collection, so only statements that need no other files can work.
	Qor::IO::Memory mem(text.data(), text.size());
	Qor::DataFile::Parser parser(mem, "cube.tex");
	TextureCube::Loader loader(cube);
	loader.load(parser);
}

// The message of the error a load raises, or "" when it succeeds.
std::string load_error(TextureCube& cube, const std::string& text)
{
	// Errors of any standard type are reduced to their message, so the tests can look for a part
	// of it.
	try
	{
		load(cube, text);
	}
	catch(const std::exception& e)
	{
		return e.what();
	}
	return std::string();
}

} // namespace

TEST_F(TextureCubeTest, StorageIsFixedOnce)
{
	TextureCube cube;
	EXPECT_THROW(cube.storage(RGBA8, 0, 0), std::invalid_argument);
	EXPECT_THROW(cube.image(POSITIVE_X, 0, "abcd", 4), invalid_operation);
	cube.storage(RGBA8, 512, 0);
	// 512 halves down to 1 in ten levels.
	EXPECT_EQ(10U, cube.get_n_levels());
	cube.storage(RGBA8, 512, 0);
	// After the first storage even size 0 is a mismatch, while the fresh cube above reports it as
	// a bad argument.
	for(unsigned size: { 256U, 0U })
	{
		try
		{
			cube.storage(RGBA8, size, 0);
			ADD_FAILURE() << "size " << size << " after 512";
		}
		catch(const incompatible_data& e)
		{
			EXPECT_STREQ("TextureCube::storage", e.what());
		}
	}
	EXPECT_THROW(cube.sub_image(NEGATIVE_Z, 10, 0, 0, 1, 1, "abcd"), std::out_of_range);
	// The level and the region are checked for a face just as for a flat texture: 511+2 passes the
	// edge at 512.
	EXPECT_THROW(cube.sub_image(NEGATIVE_Z, 0, 511, 0, 2, 1, "abcdefgh"), std::out_of_range);
}

TEST_F(TextureCubeTest, DataSizeAndTexelDirection)
{
	TextureCube cube;
	EXPECT_EQ(0U, cube.get_data_size());
	cube.storage(RGBA8, 4, 3);
	// Three levels of 16, 4 and 1 texels on six faces, four bytes each, make 504 bytes.
	EXPECT_EQ(6U*(16+4+1)*4, cube.get_data_size());

	TextureCube two;
	two.storage(RGBA8, 2, 0);
	// The direction goes through the texel's centre and is not normalised. With two texels per
	// side, texel 0 is centred at -0.5 on the s and t axes. On POSITIVE_X s points to -z, so the
	// half step back gives z = 0.5.
	EXPECT_EQ(Qor::LinAl::Vector3(1, 0.5f, 0.5f), two.get_texel_direction(POSITIVE_X, 0, 0));
	EXPECT_EQ(Qor::LinAl::Vector3(0.5f, 0.5f, -1), two.get_texel_direction(NEGATIVE_Z, 0, 0));
}

TEST_F(TextureCubeTest, StackedImageFillsFacesBottomFirst)
{
	TextureCube cube;
	// The picture is six squares high: 768/128 = 6. The edge of 128 then gives eight levels.
	cube.image(QorTest::gl_image("cube_128x768.png"), 0);
	EXPECT_EQ(128U, cube.get_size());
	EXPECT_EQ(8U, cube.get_n_levels());
	const unsigned char colours[6][4] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 },
		{ 255, 255, 0, 255 }, { 0, 255, 255, 255 }, { 255, 0, 255, 255 } };
	for(unsigned f=0; f<6; ++f)
	{
		const Bytes pixels = read_face(cube, f);
		// The first and the last texel are enough to show a cut in the wrong place, because
		// neighbouring faces have different colours.
		EXPECT_EQ(0, std::memcmp(colours[f], &pixels[0], 4)) << "face " << f;
		EXPECT_EQ(0, std::memcmp(colours[f], &pixels[pixels.size()-4], 4)) << "face " << f;
	}

	// Again into the filled cube; another size or pixel format does not fit.
	cube.image(QorTest::gl_image("cube_128x768.png"), 3);
	// The second call asked for 3 levels, but storage that already exists keeps its own count.
	EXPECT_EQ(8U, cube.get_n_levels());
	for(const char* name: { "cube_256x1536.png", "cube_128x768_rgb.png", "cube_128x640.png" })
	{
		try
		{
			cube.image(QorTest::gl_image(name), 0);
			ADD_FAILURE() << name << " was taken";
		}
		catch(const incompatible_data& e)
		{
			EXPECT_STREQ("TextureCube::image", e.what()) << name;
		}
	}
	TextureCube empty;
	// A height that is not six times the width is refused on an empty cube too, and leaves it
	// empty.
	EXPECT_THROW(empty.image(QorTest::gl_image("cube_128x640.png"), 0), incompatible_data);
	EXPECT_EQ(0U, empty.get_size());
}

TEST_F(TextureCubeTest, FaceImagesFixFormatAndSize)
{
	TextureCube cube;
	try
	{
		cube.image(POSITIVE_Y, QorTest::gl_image("face_128x100.png"));
		ADD_FAILURE() << "a face that is not square was taken";
	}
	catch(const incompatible_data& e)
	{
		EXPECT_STREQ("TextureCube::image", e.what());
	}
	// The first accepted face creates the storage for the whole cube, taking format and size from
	// the picture. The refused one before it has fixed nothing.
	cube.image(NEGATIVE_Y, QorTest::gl_image("face_128.png"));
	EXPECT_EQ(128U, cube.get_size());
	EXPECT_EQ(RGBA8, cube.get_format());
	const Bytes pixels = read_face(cube, NEGATIVE_Y);
	// Byte 2 is the blue component of the first texel.
	EXPECT_EQ(255, pixels[2]);
	// Every later face has to have the size that the first one set.
	EXPECT_THROW(cube.image(POSITIVE_X, QorTest::gl_image("layer_4.png")), incompatible_data);
}

TEST_F(TextureCubeTest, LevelDataLiesFaceAfterFace)
{
	TextureCube cube;
	cube.storage(RGBA8, 64, 0);
	// Level 1 of a 64-texel cube has 32-texel faces, so each takes 4096 bytes and all six take
	// 24576.
	const std::size_t face_bytes = 32*32*4;
	Bytes data(6*face_bytes);
	// Each face gets its own value, 10 to 15, so exchanged faces would be found.
	for(unsigned f=0; f<6; ++f)
		std::memset(&data[f*face_bytes], 10+f, face_bytes);
	EXPECT_THROW(cube.image(1, data.data(), data.size()-1), incompatible_data);
	cube.image(1, data.data(), data.size());
	for(unsigned f=0; f<6; ++f)
		EXPECT_EQ(Bytes(face_bytes, 10+f), read_face(cube, f, 1)) << "face " << f;
}

TEST_F(TextureCubeTest, LoaderFillsSingleFaces)
{
	TextureCube cube;
	const std::string face(2*2*4, 'x');
	// The storage statement comes first because raw data needs a known size and format: 2x2 texels
	// of four bytes use the 16 characters exactly.
	load(cube, "storage RGBA8 2 2;\nraw_data NEGATIVE_X \""+face+"\";\n");
	EXPECT_EQ(Bytes(face.begin(), face.end()), read_face(cube, NEGATIVE_X));
	// Short data and unknown face names are refused.
	EXPECT_NE(std::string::npos, load_error(cube, "raw_data POSITIVE_Z \"xxxxxxxxxxxxxxx\";").find("TextureCube::image"));
	EXPECT_NE(std::string::npos, load_error(cube, "raw_data POSITIVE_W \""+face+"\";").find("conversion of 'POSITIVE_W' to TextureCubeFace"));
	TextureCube none;
	// The loader here has no collection to look up the picture in, so the statement has to end in
	// an error.
	EXPECT_NE(std::string::npos, load_error(none, "external_image POSITIVE_X \"face_128.png\";").find("Texture"));
}

TEST_F(TextureCubeTest, SeamlessFilteringEnabledOnce)
{
	// The seamless setting belongs to the GL context and stays on once a cube has been made. In a
	// shared process an earlier test could have enabled it, and the first check would fail.
	QOR_SKIP_UNLESS_OWN_PROCESS();
	EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS));
	TextureCube first;
	// Constructing a cube is enough to turn the setting on; no storage is needed.
	EXPECT_TRUE(OpenGLTextureCube::is_seamless_enabled());
	EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS));
	// Once set, the flag keeps later cubes from enabling it again.
	glDisable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
	TextureCube second;
	EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS));
}
