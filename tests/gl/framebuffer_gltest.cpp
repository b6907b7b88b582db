// Framebuffers against Mesa: attachment rules, sizes, draw buffers, and clears read back from every kind of target.
#include <stdexcept>
#include <vector>
#include <gtest/gtest.h>
#include "gl/backends/opengl/gl_api.h"
#include "gl/device.h"
#include "gl/error.h"
#include "gl/extensions/ext_framebuffer_blit.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/framebuffer.h"
#include "gl/texture_2d.h"
#include "gl/texture_2d_array.h"
#include "gl/texture_2d_multisample.h"
#include "gl/texture_cube.h"
#include "tests/gl/gl_device_fixture.h"

using namespace Qor::GL;
using Bytes = std::vector<unsigned char>;

namespace {

using FramebufferTest = QorTest::GLDeviceTest;

// Refreshes, checks and binds the framebuffer, then clears it.
void clear(Framebuffer& fb, float r, float g, float b, float depth = 1.0f)
{
	// Changed attachments go to GL first, as glClear works on what the GL object holds at that
	// moment.
	if(fb.get_dirty_mask())
		fb.refresh();
	fb.check_completeness();
	glBindFramebuffer(GL_FRAMEBUFFER, fb.get_id());
	glViewport(0, 0, fb.get_width(), fb.get_height());
	glClearColor(r, g, b, 1.0f);
	glClearDepth(depth);
	// The framebuffer stays bound, which read_pixel and the state queries in the tests rely on.
	glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT);
}

// A pixel of the read buffer of the bound framebuffer.
Bytes read_pixel(int x, int y)
{
	Bytes pixel(4);
	glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
	return pixel;
}

// A texel of a level of a texture, RGBA8, read from GL.
Bytes read_texel(const Texture& tex, GLenum target, unsigned level, std::size_t index, std::size_t texels)
{
	// glGetTexImage writes the whole image of the level, so texels must count all of it, with the
	// layers of an array but one face of a cube. Too small a count would let GL write past the
	// buffer.
	Bytes pixels(texels*4);
	OpenGLTexture::unbind_scratch();
	// Bound by the texture's own target, while the read may name another one: a cube map is bound
	// as a whole but read face by face.
	glBindTexture(tex.get_target(), tex.get_id());
	glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	glBindTexture(tex.get_target(), 0);
	// Four bytes to a texel: index 127 of a 16×8 image takes bytes 508 to 511.
	return Bytes(pixels.begin()+index*4, pixels.begin()+index*4+4);
}

const Bytes RED_TEXEL = { 255, 0, 0, 255 };
const Bytes GREEN_TEXEL = { 0, 255, 0, 255 };
const Bytes BLUE_TEXEL = { 0, 0, 255, 255 };

} // namespace

TEST_F(FramebufferTest, RendersIntoColourAndDepthTextures)
{
	Texture2D colour;
	colour.storage(RGBA8, 16, 8, 1);
	Texture2D depth;
	depth.storage(DEPTH_COMPONENT32F, 16, 8, 1);
	// The inner parentheses join both attachments into one format with the comma operator; without
	// them they would be two constructor arguments.
	Framebuffer fb((FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT));
	EXPECT_EQ(unsigned(GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT), fb.get_status());
	fb.attach(COLOR_ATTACHMENT, colour);
	fb.attach(DEPTH_ATTACHMENT, depth);
	// One bit for each position in the format: positions 0 and 1 give 1 + 2 = 3.
	EXPECT_EQ(3U, fb.get_dirty_mask());
	clear(fb, 0.0f, 1.0f, 0.0f, 0.25f);
	EXPECT_EQ(0U, fb.get_dirty_mask());
	EXPECT_EQ(unsigned(GL_FRAMEBUFFER_COMPLETE), fb.get_status());
	EXPECT_EQ(GREEN_TEXEL, read_pixel(15, 7));
	float d = 0;
	glReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
	EXPECT_FLOAT_EQ(0.25f, d);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	// Index 127 is the far corner, so the clear must have reached the full size.
	EXPECT_EQ(GREEN_TEXEL, read_texel(colour, GL_TEXTURE_2D, 0, 16*8-1, 16*8));
	EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(FramebufferTest, AttachmentsMustMatchTheFormat)
{
	Texture2D rgba8;
	rgba8.storage(RGBA8, 4, 4, 1);
	Texture2D srgb;
	srgb.storage(SRGB8_ALPHA8, 4, 4, 1);
	Texture2D half;
	half.storage(RGBA16F, 4, 4, 1);

	Framebuffer fb(COLOR_ATTACHMENT);
	fb.attach(COLOR_ATTACHMENT, rgba8);
	// Accepted because sRGB and plain RGBA8 have the same attachment code; this texture replaces
	// the first one.
	fb.attach(COLOR_ATTACHMENT, srgb);
	try
	{
		fb.attach(COLOR_ATTACHMENT, half);
		ADD_FAILURE() << "an RGBA16F texture was attached to an RGBA8 attachment";
	}
	catch(const incompatible_data& e)
	{
		EXPECT_STREQ("Framebuffer::attach", e.what());
	}
	// The refused texture did not displace the one attached before it.
	EXPECT_EQ(&srgb, fb.get_attachment(COLOR_ATTACHMENT));
	// A colour texture can never serve as depth, which makes the argument itself invalid. Colour 1
	// would be a valid attachment, but this format has no place for it, hence the other exception
	// type below.
	EXPECT_THROW(fb.attach(DEPTH_ATTACHMENT, rgba8), std::invalid_argument);
	EXPECT_THROW(fb.attach(make_indexed_attachment(COLOR_ATTACHMENT, 1), rgba8), incompatible_data);

	Texture2DMultisample ms4;
	ms4.storage(RGBA8, 4, 4, 4);
	// The sample count is part of the match in both directions: no multisample texture here, and
	// no plain one in the 4-sample framebuffer below.
	EXPECT_THROW(fb.attach(COLOR_ATTACHMENT, ms4), incompatible_data);

	Framebuffer multi(FrameFormat(COLOR_ATTACHMENT).set_samples(4));
	// Only a multisample format brings a second GL framebuffer, which receives the resolved image.
	EXPECT_NE(0U, multi.get_resolve_id());
	EXPECT_EQ(0U, fb.get_resolve_id());
	EXPECT_THROW(multi.attach(COLOR_ATTACHMENT, rgba8), incompatible_data);
	multi.attach(COLOR_ATTACHMENT, ms4);
	// GL 3 promises just 4 samples, so the 8-sample mismatch is tried only where the driver can
	// make such a texture.
	if(device.get_info().limits.max_samples>=8)
	{
		Texture2DMultisample ms8;
		ms8.storage(RGBA8, 4, 4, 8);
		EXPECT_THROW(multi.attach(COLOR_ATTACHMENT, ms8), incompatible_data);
	}
}

TEST_F(FramebufferTest, SizeIsTheSmallestAttachment)
{
	Texture2D big;
	big.storage(RGBA8, 256, 128, 0);
	Texture2D small;
	small.storage(RGBA8, 40, 40, 1);
	const FrameAttachment color1 = make_indexed_attachment(COLOR_ATTACHMENT, 1);
	Framebuffer fb((FrameFormat(COLOR_ATTACHMENT), color1));
	// Level 2 halves 256×128 twice, which gives 64×32.
	fb.attach(COLOR_ATTACHMENT, big, 2);
	EXPECT_EQ(64U, fb.get_width());
	EXPECT_EQ(32U, fb.get_height());
	EXPECT_EQ(1U, fb.get_layers());
	fb.attach(color1, small);
	// Width and height are reduced separately: min(64, 40) = 40 and min(32, 40) = 32, a size that
	// neither texture has.
	EXPECT_EQ(40U, fb.get_width());
	EXPECT_EQ(32U, fb.get_height());

	// Detaching keeps the last size; a kind the format lacks changes nothing.
	fb.refresh();
	// After refresh() the mask is 0, so a bit set by mistake for the absent depth attachment would
	// show.
	fb.detach(DEPTH_ATTACHMENT);
	EXPECT_EQ(0U, fb.get_dirty_mask());
	// With colour 0 gone the 40×40 texture alone sets the size; removing that one too leaves no
	// texture to measure.
	fb.detach(COLOR_ATTACHMENT);
	fb.detach(color1);
	EXPECT_EQ(3U, fb.get_dirty_mask());
	EXPECT_EQ(nullptr, fb.get_attachment(COLOR_ATTACHMENT));
	// The size of the last change that left a texture behind: the 40×40 alone.
	EXPECT_EQ(40U, fb.get_width());
	EXPECT_EQ(40U, fb.get_height());
	try
	{
		fb.check_completeness();
		ADD_FAILURE() << "a framebuffer without textures passed";
	}
	catch(const framebuffer_incomplete& e)
	{
		EXPECT_STREQ("missing attachment", e.what());
	}
}

TEST_F(FramebufferTest, DrawBuffersFollowTheColourAttachments)
{
	const FrameAttachment color2 = make_indexed_attachment(COLOR_ATTACHMENT, 2);
	Texture2D c0;
	c0.storage(RGBA8, 8, 8, 1);
	Texture2D c2;
	c2.storage(RGBA8, 8, 8, 1);
	Texture2D depth;
	depth.storage(DEPTH_COMPONENT32F, 8, 8, 1);
	// Depth stands between the colours on purpose, so that a position in the format differs from a
	// position among the draw buffers.
	Framebuffer fb((FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT, color2));
	fb.attach(COLOR_ATTACHMENT, c0);
	fb.attach(color2, c2);
	fb.attach(DEPTH_ATTACHMENT, depth);
	clear(fb, 0.0f, 0.0f, 1.0f);
	GLint buffers[3] = { };
	// These queries answer for the bound framebuffer, so they must come before it is unbound.
	glGetIntegerv(GL_DRAW_BUFFER0, &buffers[0]);
	glGetIntegerv(GL_DRAW_BUFFER1, &buffers[1]);
	glGetIntegerv(GL_DRAW_BUFFER2, &buffers[2]);
	GLint read = 0;
	glGetIntegerv(GL_READ_BUFFER, &read);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	EXPECT_EQ(GL_COLOR_ATTACHMENT0, buffers[0]);
	// Depth takes no draw buffer and the colours close up: colour 2 is third in the format but
	// second in the list, and the rest is GL_NONE.
	EXPECT_EQ(GL_COLOR_ATTACHMENT2, buffers[1]);
	EXPECT_EQ(GL_NONE, buffers[2]);
	EXPECT_EQ(GL_COLOR_ATTACHMENT0, read);
	EXPECT_EQ(BLUE_TEXEL, read_texel(c2, GL_TEXTURE_2D, 0, 0, 64));
}

TEST_F(FramebufferTest, LayerAndFaceAttachments)
{
	Texture2DArray layers;
	layers.storage(RGBA8, 4, 4, 10, 1);
	Framebuffer fb(COLOR_ATTACHMENT);
	fb.attach(COLOR_ATTACHMENT, layers, 7);
	clear(fb, 1.0f, 0.0f, 0.0f);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	// A 4×4 layer has 16 texels, so layer 7 starts at 7*16 = 112 of the 160.
	EXPECT_EQ(RED_TEXEL, read_texel(layers, GL_TEXTURE_2D_ARRAY, 0, 7*16, 160));
	// Texel 111 is the last of layer 6, right before the cleared layer, and must not have been
	// touched.
	EXPECT_EQ(Bytes(4, 0), read_texel(layers, GL_TEXTURE_2D_ARRAY, 0, 6*16+15, 160));

	TextureCube cube;
	cube.storage(RGBA8, 8, 0);
	// The same attachment now takes a cube face in place of the array layer. Level 1 of size 8 is
	// 4×4, so a face has 16 texels and 15 is the last.
	fb.attach(COLOR_ATTACHMENT, cube, NEGATIVE_Y, 1);
	EXPECT_EQ(4U, fb.get_width());
	clear(fb, 0.0f, 1.0f, 0.0f);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	EXPECT_EQ(GREEN_TEXEL, read_texel(cube, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 1, 15, 16));
	EXPECT_EQ(Bytes(4, 0), read_texel(cube, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 1, 0, 16));
	EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(FramebufferTest, LayeredAttachments)
{
	TextureCube cube;
	cube.storage(RGBA8, 8, 1);
	Texture2DArray layers;
	layers.storage(DEPTH_COMPONENT32F, 8, 8, 10, 1);
	Framebuffer fb((FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT));
	fb.attach_layered(COLOR_ATTACHMENT, cube);
	// The six faces of a cube count as layers.
	EXPECT_EQ(6U, fb.get_layers());
	fb.attach_layered(DEPTH_ATTACHMENT, layers);
	// The layer count is the smallest too: min(6, 10) = 6. The array on its own gives 10 below.
	EXPECT_EQ(6U, fb.get_layers());
	fb.refresh();
	fb.check_completeness();

	Framebuffer deep(DEPTH_ATTACHMENT);
	deep.attach_layered(DEPTH_ATTACHMENT, layers);
	EXPECT_EQ(10U, deep.get_layers());

	// Colour still holds the whole cube while depth now has a single layer, a mix that GL does not
	// accept as complete.
	fb.attach(DEPTH_ATTACHMENT, layers, 3);
	try
	{
		fb.check_completeness();
		ADD_FAILURE() << "layered and single-layer attachments passed together";
	}
	catch(const framebuffer_incomplete& e)
	{
		EXPECT_STREQ("inconsistent layering", e.what());
	}
}

TEST_F(FramebufferTest, MultisampleResolve)
{
	const unsigned samples = 4;
	Texture2DMultisample ms;
	ms.storage(RGBA8, 8, 8, samples);
	Texture2D single;
	single.storage(RGBA8, 8, 8, 1);
	Framebuffer fb(FrameFormat(COLOR_ATTACHMENT).set_samples(samples));
	fb.attach(COLOR_ATTACHMENT, ms, &single);
	EXPECT_EQ(&single, fb.get_resolve_attachment(COLOR_ATTACHMENT));
	// A plain number is a position in the format, not a colour index; a position past the end
	// gives null instead of throwing.
	EXPECT_EQ(&single, fb.get_resolve_attachment(0U));
	EXPECT_EQ(nullptr, fb.get_resolve_attachment(1U));
	clear(fb, 0.0f, 0.0f, 1.0f);

	ASSERT_TRUE(GL_EXT_framebuffer_blit);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, fb.get_id());
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb.get_resolve_id());
	// The resolve framebuffer needs no separate setup by the test: after attach and clear() it is
	// complete.
	EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER));
	// A blit from a multisample to a single-sample framebuffer does the resolve. Both rectangles
	// have the same size because GL allows no scaling here.
	glBlitFramebuffer(0, 0, 8, 8, 0, 0, 8, 8, GL_COLOR_BUFFER_BIT, GL_NEAREST);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	EXPECT_EQ(BLUE_TEXEL, read_texel(single, GL_TEXTURE_2D, 0, 63, 64));
	EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(FramebufferTest, FormatIsSetOnce)
{
	Framebuffer fb;
	// Without a format the sample count is not known yet, so there is no resolve framebuffer.
	EXPECT_EQ(0U, fb.get_resolve_id());
	Texture2D tex;
	tex.storage(RGBA8, 4, 4, 1);
	EXPECT_THROW(fb.attach(COLOR_ATTACHMENT, tex), invalid_operation);
	EXPECT_THROW(fb.detach(COLOR_ATTACHMENT), invalid_operation);
	EXPECT_EQ(nullptr, fb.get_attachment(0U));
	try
	{
		fb.check_completeness();
		ADD_FAILURE() << "a framebuffer without format passed";
	}
	catch(const framebuffer_incomplete& e)
	{
		// With no format there is no attachment to name as missing, so the message gives the GL
		// status in hex.
		EXPECT_STREQ("incomplete (0x8cd7)", e.what());
	}
	// An empty format is refused and does not use up the one chance to set it, as the next call
	// succeeds.
	EXPECT_THROW(fb.set_format(FrameFormat()), std::invalid_argument);
	fb.set_format(COLOR_ATTACHMENT);
	// Even the same format is refused the second time.
	EXPECT_THROW(fb.set_format(COLOR_ATTACHMENT), invalid_operation);

	// Moving hands the GL name over.
	const std::uint32_t id = fb.get_id();
	Framebuffer moved(std::move(fb));
	EXPECT_EQ(id, moved.get_id());
	// The source ends with id 0, so the GL name has a single owner.
	EXPECT_EQ(0U, fb.get_id());
	EXPECT_EQ(1U, moved.get_format().size());
}

TEST_F(FramebufferTest, WindowSystemFramebuffer)
{
	Framebuffer sys = Framebuffer::system();
	EXPECT_EQ(0U, sys.get_id());
	// Asserted rather than expected, because the next lines read entries 0 and 1.
	ASSERT_GE(sys.get_format().size(), 2U);
	EXPECT_EQ(COLOR_ATTACHMENT, sys.get_format()[0]);
	EXPECT_EQ(DEPTH_ATTACHMENT, sys.get_format()[1]);
	sys.check_completeness();

	Texture2D tex;
	tex.storage(RGBA8, 4, 4, 1);
	// The window system owns these attachments, so neither textures nor another format can be
	// given to them.
	EXPECT_THROW(sys.attach(COLOR_ATTACHMENT, tex), invalid_operation);
	EXPECT_THROW(sys.set_format(COLOR_ATTACHMENT), invalid_operation);
	// There are no textures to take a size from, so the caller supplies it.
	sys.resize_system(800, 600);
	EXPECT_EQ(800U, sys.get_width());
	EXPECT_EQ(600U, sys.get_height());
}
