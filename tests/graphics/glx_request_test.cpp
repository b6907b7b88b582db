/*
 * Tests the pure functions behind context creation, with no X server involved: options become GLX
 * attribute lists, and the driver's version and extension strings are parsed. Attribute lists are
 * compared whole, so the order of entries and the closing None count as well. The exception text
 * for a refused mode is pinned here too, because it spells out the requested options.
 */
#include <gtest/gtest.h>
#include <GL/glx.h>
#include "core/format.h"
#include "graphics/detail/glx_request.h"
#include "graphics/gl_context.h"

using namespace Qor::Graphics;

namespace {

// Sets the fields the tests vary; alpha, stencil, multisample and forward_compatible keep their
// defaults, which the messages below show as false or 0.
GLOptions options(bool doublebuffer, bool core, int major, int minor)
{
	GLOptions o;
	o.doublebuffer = doublebuffer;
	o.core_profile = core;
	o.gl_version.major = major;
	o.gl_version.minor = minor;
	return o;
}

} // namespace

TEST(UnsupportedGLMode, Message)
{
	EXPECT_STREQ(unsupported_gl_mode(options(true, true, 3, 3)).what(),
		"{ .alpha=false, .stencil=false, .doublebuffer=true, .multisample=0, .forward_compatible=false, .core_profile=true, .gl_version=3.3 }");

	// LATEST and DEFAULT are special major values printed as words, without the minor number.
	// DEFAULT is the zero passed further down.
	GLOptions o = options(false, false, GLOptions::LATEST, 0);
	o.alpha = true;
	o.stencil = true;
	o.multisample = 4;
	o.forward_compatible = true;
	EXPECT_STREQ(unsupported_gl_mode(o).what(),
		"{ .alpha=true, .stencil=true, .doublebuffer=false, .multisample=4, .forward_compatible=true, .core_profile=false, .gl_version=LATEST }");
	EXPECT_STREQ(unsupported_gl_mode(options(false, false, 0, 0)).what(),
		"{ .alpha=false, .stencil=false, .doublebuffer=false, .multisample=0, .forward_compatible=false, .core_profile=false, .gl_version=DEFAULT }");
}

TEST(GLXRequest, FrameBufferAndVisualAttributes)
{
	GLOptions plain;
	// A framebuffer config list consists of name and value pairs, and single buffering is
	// requested explicitly with 0, since leaving the attribute out would accept either kind.
	EXPECT_EQ(Internal::fb_config_attributes(plain), (std::vector<int>{
		GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DEPTH_SIZE, 1, GLX_DOUBLEBUFFER, 0, None }));
	// In a visual list GLX_RGBA and GLX_DOUBLEBUFFER are bare flags without a value, so single
	// buffering is expressed by leaving the flag out.
	EXPECT_EQ(Internal::visual_attributes(plain), (std::vector<int>{ GLX_RGBA, GLX_DEPTH_SIZE, 1, None }));

	GLOptions full;
	full.alpha = true;
	full.stencil = true;
	full.doublebuffer = true;
	full.multisample = 4;
	// Alpha and stencil ask for a size of at least 1. The 4 before None is the requested
	// multisample value.
	EXPECT_EQ(Internal::fb_config_attributes(full), (std::vector<int>{
		GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DEPTH_SIZE, 1, GLX_ALPHA_SIZE, 1,
		GLX_STENCIL_SIZE, 1, GLX_DOUBLEBUFFER, 1, 100000, 1, 100001, 4, None }));
	EXPECT_EQ(Internal::visual_attributes(full), (std::vector<int>{
		GLX_RGBA, GLX_DEPTH_SIZE, 1, GLX_ALPHA_SIZE, 1, GLX_STENCIL_SIZE, 1, GLX_DOUBLEBUFFER, 100000, 1, 100001, 4, None }));
}

TEST(GLXRequest, ContextAttributes)
{
	// With the default version no version attributes are sent, though the profile still is.
	EXPECT_EQ(Internal::context_attributes(options(true, true, 0, 0), 0, 0), (std::vector<int>{
		GLX_RENDER_TYPE, GLX_RGBA_TYPE, GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None }));

	GLOptions o = options(true, true, GLOptions::LATEST, 0);
	o.forward_compatible = true;
	// The 4 and 5 come from the last two arguments, because LATEST in the options is not a version
	// the server could be asked for.
	EXPECT_EQ(Internal::context_attributes(o, 4, 5), (std::vector<int>{
		GLX_RENDER_TYPE, GLX_RGBA_TYPE, GLX_CONTEXT_FLAGS_ARB, GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB,
		GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
		GLX_CONTEXT_MAJOR_VERSION_ARB, 4, GLX_CONTEXT_MINOR_VERSION_ARB, 5, None }));
}

TEST(GLXRequest, VersionText)
{
	struct Case { const char *text; int major, minor; };
	// The leading major and minor numbers count. A third number as in "4.5.0", or a later "1.2.3",
	// must not disturb them, and the text may end right after the minor.
	const Case cases[] = {
		{ "4.6 (Core Profile) Mesa 24.0.0", 4, 6 },
		{ "3.1 Vendor 1.2.3", 3, 1 },
		{ "4.5.0 NVIDIA 550.54", 4, 5 },
		{ "2.1", 2, 1 },
	};
	GLOptions o = options(true, true, GLOptions::LATEST, 0);
	for(const Case &c: cases)
	{
		GLOptions::Version v = Internal::parse_gl_version(c.text, o);
		EXPECT_EQ(v.major, c.major) << c.text;
		EXPECT_EQ(v.minor, c.minor) << c.text;
	}

	// Text without a dotted number is reported as an unsupported mode, whereas "x.y" has the right
	// shape but no digits and fails in the number conversion with another type.
	EXPECT_THROW(Internal::parse_gl_version("4 (Core Profile)", o), unsupported_gl_mode);
	EXPECT_THROW(Internal::parse_gl_version("", o), unsupported_gl_mode);
	EXPECT_THROW(Internal::parse_gl_version("x.y Mesa", o), Qor::lexical_error);
}

TEST(GLXRequest, ExtensionNames)
{
	// Spaces, tabs and line ends separate names. Runs of them produce no empty entries, and the
	// repeated name appears once in the set.
	EXPECT_EQ(Internal::split_extensions(" GLX_ARB_a\tGLX_EXT_b\r\nGLX_ARB_a  "), (std::set<std::string>{ "GLX_ARB_a", "GLX_EXT_b" }));
	// A null string is accepted and means no extensions.
	EXPECT_TRUE(Internal::split_extensions(nullptr).empty());
}
