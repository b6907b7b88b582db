// The driver allocates every pixel format that maps to GL and reports its components' sizes and kinds.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include "core/lexical_cast.h"
#include "gl/backends/opengl/data_type_backend.h"
#include "gl/backends/opengl/pixel_format_backend.h"
#include "gl/pixel_format.h"
#include "tests/gl/gl_test_context.h"

using namespace Qor::GL;
using QorTest::GLTestContext;

namespace {

// Reads level 0 of the texture bound to GL_TEXTURE_2D. A query that GL refuses leaves the value at
// -1, which equals none of the sizes or enums expected below.
GLint level_parameter(GLenum pname)
{
	GLint value = -1;
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, pname, &value);
	return value;
}

} // namespace

TEST(PixelFormatGL, StorageFromDriver)
{
	if(!GLTestContext::available())
		GTEST_SKIP() << GLTestContext::get_error();
	auto tex_storage = reinterpret_cast<PFNGLTEXSTORAGE2DPROC>(GLTestContext::get_proc("glTexStorage2D"));
	ASSERT_TRUE(tex_storage);

	const PixelFormat formats[] =
	{
		R8, R16F, R32F, RG8, RG16F, RG32F, RGB8, RGB16F, RGB32F, RGBA8, RGBA16F, RGBA32F, SRGB8, SRGB8_ALPHA8,
		DEPTH_COMPONENT16, DEPTH_COMPONENT24, DEPTH_COMPONENT32, DEPTH_COMPONENT32F, STENCIL_INDEX8
	};
	for(PixelFormat fmt: formats)
	{
		SCOPED_TRACE(Qor::lexical_cast<std::string>(fmt));
		GLuint tex = 0;
		glGenTextures(1, &tex);
		glBindTexture(GL_TEXTURE_2D, tex);
		// Immutable storage accepts sized internal formats only, so a mapping to an unsized one
		// such as GL_RGB would raise an error here.
		tex_storage(GL_TEXTURE_2D, 1, get_gl_pixelformat(fmt), 4, 4);
		ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());
		EXPECT_EQ(GLint(get_gl_pixelformat(fmt)), level_parameter(GL_TEXTURE_INTERNAL_FORMAT));

		// The driver's bits per component and component kind agree with the code's fields.
		const PixelComponents comp = get_components(fmt);
		// Red stands for all the colour formats, as each of them has that component. RGB16F, for
		// example, has components of 2 bytes, so the driver must report 16 bits.
		GLenum size_name = (comp==DEPTH_COMPONENT ? GL_TEXTURE_DEPTH_SIZE :
			comp==STENCIL_INDEX ? GL_TEXTURE_STENCIL_SIZE : GL_TEXTURE_RED_SIZE);
		EXPECT_EQ(GLint(get_component_size(fmt)*8), level_parameter(size_name));
		// GL has a type query for depth and for each colour component but none for stencil, so the
		// kind of STENCIL_INDEX8 is not asked for.
		if(comp!=STENCIL_INDEX)
		{
			GLenum kind_name = (comp==DEPTH_COMPONENT ? GL_TEXTURE_DEPTH_TYPE : GL_TEXTURE_RED_TYPE);
			GLint expected_kind = (is_float(get_component_type(fmt)) ? GL_FLOAT : GL_UNSIGNED_NORMALIZED);
			EXPECT_EQ(expected_kind, level_parameter(kind_name));
		}
		if(comp!=DEPTH_COMPONENT && comp!=STENCIL_INDEX)
		{
			// Green and alpha bits bound the component count from both sides: RG8 with 2
			// components must have green and no alpha.
			GLint alpha_bits = level_parameter(GL_TEXTURE_ALPHA_SIZE);
			GLint green_bits = level_parameter(GL_TEXTURE_GREEN_SIZE);
			EXPECT_EQ(get_component_count(fmt)==4, alpha_bits>0);
			EXPECT_EQ(get_component_count(fmt)>=2, green_bits>0);
		}

		// Pixel data in the format's own components and type is accepted for upload.
		unsigned char pixels[4*4*16] = { };
		// GL has no three-byte pixel type, so 24-bit depth is uploaded as unsigned int.
		GLenum upload_type = (fmt==DEPTH_COMPONENT24 ? GL_UNSIGNED_INT : get_gl_type(get_component_type(fmt)));
		// The buffer holds 16 bytes for each of the 16 pixels, enough for the largest format,
		// RGBA32F. Rows of four pixels are a multiple of 4 bytes in every listed format, so the
		// default unpack alignment adds no padding.
		glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, get_gl_components(comp), upload_type, pixels);
		EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
		glDeleteTextures(1, &tex);
	}
}
