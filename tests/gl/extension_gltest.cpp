// How the extension units decide under the environment overrides and under
// older versions that Mesa is told to report.  Each test needs a process of
// its own: levels and lists are decided once per process.
#include <gtest/gtest.h>
#include "gl/device.h"
#include "gl/extensions/all_extensions.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "tests/gl/glxinfo.h"
#include "tests/gl/own_process.h"
#include "tests/gl/print_version.h"
#include "tests/gl/scoped_env.h"

using namespace Qor::GL;
using QorTest::ScopedEnv;
namespace G = Qor::Graphics;

namespace {

// A context of the driver's default kind, as old drivers give.
G::GLOptions legacy_options()
{
	G::GLOptions options;
	options.doublebuffer = true;
	return options;
}

class ExtensionTest: public testing::Test
{
protected:
	G::Display display;
	G::Window window{display, 64, 64};

	void SetUp() override { QOR_SKIP_UNLESS_OWN_PROCESS(); }
};

} // namespace

TEST_F(ExtensionTest, DisabledNamesAreMissingEvenWhereTheVersionGrantsThem)
{
	ScopedEnv disable("QORGL_DISABLE_EXTENSIONS",
		"GL_ARB_framebuffer_object\tGL_ARB_vertex_array_object\n"
		"  GL_ARB_uniform_buffer_object GL_ARB_vertex_shader\r\ngl_arb_direct_state_access\n");
	Device device(window);
	ASSERT_TRUE(device.get_info().api_version>=Version(3, 3));

	EXPECT_EQ(1U, get_listed_extensions().count("GL_ARB_framebuffer_object"));
	EXPECT_FALSE(is_listed("GL_ARB_framebuffer_object"));
	// The umbrella is off, but the framebuffer units still come with the version.
	EXPECT_EQ(2, GL_EXT_framebuffer_object.get_support_level());
	EXPECT_EQ(2, GL_EXT_framebuffer_blit.get_support_level());
	EXPECT_NE(nullptr, glBindFramebuffer);

	EXPECT_EQ(0, GL_ARB_vertex_array_object.get_support_level());
	EXPECT_EQ(nullptr, glBindVertexArray);
	EXPECT_EQ(nullptr, glGenVertexArrays);
	EXPECT_EQ(2, GL_ARB_direct_state_access.get_support_level());

	// Limits of disabled units keep their defaults, and so do the shader features.
	const DeviceInfo &info = device.get_info();
	EXPECT_EQ(24U, info.limits.max_uniform_bindings);
	EXPECT_EQ(256U, info.limits.uniform_buffer_alignment);
	EXPECT_EQ(16U, info.limits.max_vertex_attributes);
	EXPECT_EQ(16U, info.limits.max_texture_bindings);
	EXPECT_EQ(24U, info.glsl_features.uniform_binding_range);
	EXPECT_EQ(16U, info.glsl_features.texture_binding_range);
	EXPECT_FALSE(info.glsl_features.arb_uniform_buffer_object);
	EXPECT_EQ(16U, device.bound_tex_targets.size());
	EXPECT_EQ(24U, device.bound_uniform_blocks.size());
}

TEST_F(ExtensionTest, ForcedVersion33)
{
	ScopedEnv force("QORGL_FORCE_VERSION", "3.3");
	Device device(window);
	EXPECT_EQ(Version(3, 3), device.get_info().api_version);

	// Version first above 3.3: the driver's list gives level 1, under the core names here.
	ASSERT_TRUE(is_listed("GL_ARB_internalformat_query2"));
	EXPECT_EQ(1, GL_ARB_internalformat_query2.get_support_level());
	EXPECT_NE(nullptr, glGetInternalformati64v);
	// Listed first: the driver's list gives level 2 whatever the version.
	ASSERT_TRUE(is_listed("GL_ARB_texture_storage"));
	EXPECT_EQ(2, GL_ARB_texture_storage.get_support_level());
	EXPECT_EQ(2, GL_ARB_explicit_attrib_location.get_support_level());
	EXPECT_EQ(2, GL_QOR_primitive_restart.get_support_level());
	EXPECT_EQ(1, GL_EXT_texture_filter_anisotropic.get_support_level());
}

TEST_F(ExtensionTest, ForcedBelow30OnCoreProfileLeavesTheListEmpty)
{
	// Such a context has no single extension string; only version checks grant.
	ScopedEnv force("QORGL_FORCE_VERSION", "2.1");
	Device device(window);
	EXPECT_EQ(Version(2, 1), device.get_info().api_version);
	EXPECT_TRUE(get_listed_extensions().empty());
	EXPECT_EQ(0, GL_EXT_framebuffer_object.get_support_level());
	EXPECT_EQ(0, GL_ARB_vertex_array_object.get_support_level());
	EXPECT_EQ(2, GL_NV_non_square_matrices.get_support_level());
	EXPECT_EQ(2, GL_ARB_shader_objects.get_support_level());
	EXPECT_EQ(0, GL_QOR_primitive_restart.get_support_level());
	EXPECT_EQ(2, GL_QOR_buffer_control.get_support_level());
	// 4.0 of the umbrella-less device: the limit stays at its default.
	EXPECT_EQ(8U, device.get_info().limits.max_color_attachments);
}

TEST_F(ExtensionTest, ForcedGlslVersionIsReadOncePerProcess)
{
	{
		ScopedEnv force("QORGL_FORCE_GLSL_VERSION", "1.30");
		Device device(window);
		EXPECT_EQ(Version(1, 30), device.get_info().glsl_features.glsl_version);
	}
	ScopedEnv force("QORGL_FORCE_GLSL_VERSION", "1.10");
	Device device(window);
	EXPECT_EQ(Version(1, 30), get_glsl_version());
	EXPECT_EQ(Version(1, 30), device.get_info().glsl_features.glsl_version);
}

TEST_F(ExtensionTest, SingleStringListOnAnOldDriver)
{
	ScopedEnv gl("MESA_GL_VERSION_OVERRIDE", "2.1");
	ScopedEnv glsl("MESA_GLSL_VERSION_OVERRIDE", "120");
	const QorTest::GlxInfo oracle = QorTest::read_glxinfo();
	Device device(window, legacy_options());
	EXPECT_EQ(Version(2, 1), device.get_info().api_version);
	EXPECT_EQ(Version(1, 20), get_glsl_version());
	EXPECT_EQ(oracle.extensions.at("OpenGL extensions"), get_listed_extensions());

	ASSERT_TRUE(is_listed("GL_ARB_vertex_array_object"));
	EXPECT_EQ(2, GL_ARB_vertex_array_object.get_support_level());
	EXPECT_EQ(0, GL_ARB_direct_state_access.get_support_level());
	EXPECT_EQ(2, GL_NV_non_square_matrices.get_support_level());
	EXPECT_EQ(0, GL_QOR_clear_buffer.get_support_level());
	EXPECT_FALSE(device.get_info().glsl_features.arb_explicit_attrib_location);
}

TEST_F(ExtensionTest, ExtNamesWithoutTheUmbrellaOnAnOldDriver)
{
	ScopedEnv gl("MESA_GL_VERSION_OVERRIDE", "2.1");
	ScopedEnv ext("MESA_EXTENSION_OVERRIDE", "-GL_ARB_framebuffer_object");
	Device device(window, legacy_options());
	ASSERT_EQ(Version(2, 1), device.get_info().api_version);
	ASSERT_FALSE(is_listed("GL_ARB_framebuffer_object"));
	ASSERT_TRUE(is_listed("GL_EXT_framebuffer_object"));

	EXPECT_EQ(1, GL_EXT_framebuffer_object.get_support_level());
	EXPECT_EQ(is_listed("GL_EXT_framebuffer_blit") ? 1 : 0, GL_EXT_framebuffer_blit.get_support_level());
	// The EXT functions sit in the core-named slots and work.
	GLuint fbo = 0;
	glGenFramebuffers(1, &fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	EXPECT_TRUE(glIsFramebuffer(fbo));
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glDeleteFramebuffers(1, &fbo);
	EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}
