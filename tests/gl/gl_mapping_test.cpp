// Engine enumerations against the numbers of the system's GL headers.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/backends/opengl/frame_format_backend.h"
#include "gl/backends/opengl/opengl_query_pool.h"
#include "gl/backends/opengl/primitive_type_backend.h"
#include "tests/gl/error_text.h"

using namespace Qor::GL;
using QorTest::error_text;

// Each row pairs an engine value with the constant from the system header, so a wrong number in
// the engine's own GL definitions shows up here.
TEST(GLMappingTest, PrimitiveTypes)
{
	const struct { PrimitiveType type; unsigned gl; } rows[] =
	{
		{ POINTS, GL_POINTS },
		{ LINES, GL_LINES },
		{ LINE_STRIP, GL_LINE_STRIP },
		{ TRIANGLES, GL_TRIANGLES },
		{ TRIANGLE_STRIP, GL_TRIANGLE_STRIP },
		{ TRIANGLE_FAN, GL_TRIANGLE_FAN },
		{ PATCHES, GL_PATCHES }
	};
	for(const auto& r: rows)
		EXPECT_EQ(r.gl, get_gl_primitive_type(r.type)) << int(r.type);

	// A value outside the enumeration must throw, not be passed on to GL.
	EXPECT_EQ("get_gl_primitive_type",
		error_text<std::invalid_argument>([]{ get_gl_primitive_type(static_cast<PrimitiveType>(7)); }));
}

TEST(GLMappingTest, Attachments)
{
	// The GL constants are signed literals while the functions return unsigned values; the casts
	// keep the comparison between like types.
	EXPECT_EQ(unsigned(GL_COLOR_ATTACHMENT0), get_gl_attachment(COLOR_ATTACHMENT));
	EXPECT_EQ(unsigned(GL_COLOR_ATTACHMENT3), get_gl_attachment(make_indexed_attachment(COLOR_ATTACHMENT, 3)));
	// Index 61 needs six bits, so an index field cut any shorter would give a different attachment
	// point.
	EXPECT_EQ(unsigned(GL_COLOR_ATTACHMENT0+61), get_gl_attachment(make_indexed_attachment(COLOR_ATTACHMENT, 61)));
	EXPECT_EQ(unsigned(GL_DEPTH_ATTACHMENT), get_gl_attachment(DEPTH_ATTACHMENT));
	EXPECT_EQ(unsigned(GL_STENCIL_ATTACHMENT), get_gl_attachment(STENCIL_ATTACHMENT));
	// The pixel type bits do not change the attachment point.
	EXPECT_EQ(unsigned(GL_DEPTH_ATTACHMENT), get_gl_attachment(make_typed_attachment(DEPTH_ATTACHMENT, DEPTH_COMPONENT16)));
}

TEST(GLMappingTest, BufferBits)
{
	const FrameAttachment color1 = make_indexed_attachment(COLOR_ATTACHMENT, 1);
	// The comma operator adds attachments to a FrameFormat, and the parentheses keep each chain a
	// single initialiser. Bits are per kind of buffer: two colour attachments and a depth one give
	// just the colour and depth bits.
	const struct { FrameFormat format; unsigned bits; } rows[] =
	{
		{ FrameFormat(), 0 },
		{ FrameFormat(DEPTH_ATTACHMENT), GL_DEPTH_BUFFER_BIT },
		{ (FrameFormat(COLOR_ATTACHMENT), color1, DEPTH_ATTACHMENT), GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT },
		{ (FrameFormat(DEPTH_ATTACHMENT), STENCIL_ATTACHMENT), GL_DEPTH_BUFFER_BIT|GL_STENCIL_BUFFER_BIT },
		{ (FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT, STENCIL_ATTACHMENT), GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT|GL_STENCIL_BUFFER_BIT }
	};
	for(const auto& r: rows)
		EXPECT_EQ(r.bits, get_gl_buffer_bits(r.format)) << r.format.size() << " attachments";
}

TEST(GLMappingTest, QueryTypes)
{
	EXPECT_EQ(unsigned(GL_ANY_SAMPLES_PASSED), get_gl_query_type(OCCLUSION_QUERY));
	// An unknown query type is refused in the same way as an unknown primitive type.
	EXPECT_EQ("get_gl_query_type",
		error_text<std::invalid_argument>([]{ get_gl_query_type(static_cast<QueryType>(1)); }));
}
