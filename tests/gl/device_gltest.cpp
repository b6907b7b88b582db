// The device against the driver under Xvfb, with glxinfo as the oracle.
#include <gtest/gtest.h>
#include "core/format.h"
#include "core/lexical_cast.h"
#include "gl/device.h"
#include "gl/error.h"
#include "gl/extensions/all_extensions.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "tests/gl/glxinfo.h"
#include "tests/gl/print_version.h"
#include "tests/gl/own_process.h"
#include "tests/gl/scoped_env.h"

using namespace Qor::GL;
using QorTest::ScopedEnv;
namespace G = Qor::Graphics;

namespace {

// Numbers are written without padding, so 4 and 5 give "4.5", and a GLSL version of 4 and 50 gives
// "4.50", the form glxinfo prints.
std::string text(const Version &v)
{
	return Qor::format("%d.%d", v.major, v.minor);
}

// The leading version of a glxinfo version string.
std::string version_word(const std::string &s)
{
	// Without a space find returns npos, and substr then yields the whole string.
	return s.substr(0, s.find(' '));
}

// at() throws if glxinfo didn't print the section or the limit, so a missing value fails the test
// instead of being compared as 0.
unsigned limit(const QorTest::GlxInfo &info, const char *name)
{
	return Qor::lexical_cast<unsigned>(info.limits.at("OpenGL core profile limits").at(name));
}

// Turns the exception into a yes or no answer. The message is checked on the way: a wrong text is
// reported as a failure but the function still returns false, so the caller's own check goes on.
bool has_current_device()
{
	try
	{
		Device::get_current();
		return true;
	}
	catch(const invalid_operation &e)
	{
		EXPECT_STREQ("no current device", e.what());
		return false;
	}
}

// The window holds on to the display's connection, so the display is declared first and destroyed
// last.
class DeviceTest: public testing::Test
{
protected:
	G::Display display;
	G::Window window{display, 64, 64};
};

} // namespace

TEST_F(DeviceTest, AgreesWithGlxinfo)
{
	QOR_SKIP_UNLESS_OWN_PROCESS();
	const QorTest::GlxInfo oracle = QorTest::read_glxinfo();
	Device device(window);
	const DeviceInfo &info = device.get_info();

	EXPECT_EQ(OPENGL, info.api);
	// The driver's version string goes on after the number, so its first word is compared. The
	// shading language string is compared whole.
	EXPECT_EQ(version_word(oracle.values.at("OpenGL core profile version string")), text(info.api_version));
	EXPECT_EQ(oracle.values.at("OpenGL core profile shading language version string"), text(get_glsl_version()));
	EXPECT_EQ(get_glsl_version(), info.glsl_features.glsl_version);
	EXPECT_EQ(oracle.extensions.at("OpenGL core profile extensions"), get_listed_extensions());

	const DeviceLimits &l = info.limits;
	EXPECT_EQ(limit(oracle, "GL_MAX_CLIP_PLANES"), l.max_clip_planes);
	EXPECT_EQ(limit(oracle, "GL_MAX_VERTEX_ATTRIBS"), l.max_vertex_attributes);
	EXPECT_EQ(limit(oracle, "GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS"), l.max_texture_bindings);
	EXPECT_EQ(limit(oracle, "GL_MAX_IMAGE_UNITS"), l.max_storage_texture_bindings);
	EXPECT_EQ(limit(oracle, "GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS"), l.max_storage_buffer_bindings);
	EXPECT_EQ(limit(oracle, "GL_MAX_COLOR_ATTACHMENTS"), l.max_color_attachments);
	EXPECT_EQ(limit(oracle, "GL_MAX_SAMPLES"), l.max_samples);
	EXPECT_EQ(limit(oracle, "GL_MAX_UNIFORM_BUFFER_BINDINGS"), l.max_uniform_bindings);
	EXPECT_EQ(limit(oracle, "GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT"), l.uniform_buffer_alignment);
	// The limit is read as a whole number and converted, because the device stores this one as a
	// float.
	EXPECT_EQ(float(limit(oracle, "GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT")), l.max_anisotropy);

	const SL::Features &f = info.glsl_features;
	EXPECT_EQ(OPENGL, f.target_api);
	// The shader compiler's binding ranges equal the device's limits except for storage buffers,
	// whose range is 8 whatever the driver allows.
	EXPECT_EQ(l.max_uniform_bindings, f.uniform_binding_range);
	EXPECT_EQ(l.max_texture_bindings, f.texture_binding_range);
	EXPECT_EQ(l.max_storage_texture_bindings, f.storage_texture_binding_range);
	EXPECT_EQ(8U, f.storage_buffer_binding_range);
	EXPECT_EQ(0x80000000U, f.constant_id_range);

	// Each binding table has as many slots as the matching limit, so an index below the limit has
	// a slot of its own.
	EXPECT_EQ(l.max_texture_bindings, device.bound_tex_targets.size());
	EXPECT_EQ(l.max_storage_texture_bindings, device.bound_storage_textures.size());
	EXPECT_EQ(l.max_uniform_bindings, device.bound_uniform_blocks.size());
	EXPECT_EQ(l.max_storage_buffer_bindings, device.bound_storage_buffers.size());
}

// Mesa's llvmpipe gives OpenGL 4.5: every unit is granted by the version or
// the driver's list, except the two whose core version is 4.6.
TEST_F(DeviceTest, UnitLevelsOnLlvmpipe)
{
	QOR_SKIP_UNLESS_OWN_PROCESS();
	Device device(window);
	// The levels below hold for exactly this version: a 4.6 driver would grant the two exceptions
	// as core, and an older one would lack other units.
	if(device.get_info().api_version!=Version(4, 5))
		GTEST_SKIP() << "expects OpenGL 4.5, the driver gives " << text(device.get_info().api_version);

	// Fails when a unit is added or removed, as a reminder to think over the expected levels.
	ASSERT_EQ(64U, std::size(all_extensions));
	for(Extension *ext: all_extensions)
	{
		const std::string name = ext->get_name();
		// These two became core in 4.6, so at 4.5 they can come from the driver's list alone,
		// which is level 1.
		int expected = (name=="GL_ARB_gl_spirv" || name=="GL_EXT_texture_filter_anisotropic" ? 1 : 2);
		EXPECT_EQ(expected, ext->get_support_level()) << name;
	}

	const SL::Features &f = device.get_info().glsl_features;
	const bool flags[] = { f.arb_enhanced_layouts, f.arb_explicit_attrib_location, f.arb_explicit_uniform_location,
		f.arb_gpu_shader5, f.arb_separate_shader_objects, f.arb_uniform_buffer_object,
		f.arb_shader_storage_buffer_object, f.ext_gpu_shader4, f.ext_texture_array, f.arb_es2_compatibility,
		f.arb_es3_compatibility };
	for(bool flag: flags)
		EXPECT_TRUE(flag);

	// Slots hold working functions: the ARB-named one of level 1 too.
	EXPECT_NE(nullptr, glSpecializeShader);
	GLuint vao = 0;
	glGenVertexArrays(1, &vao);
	// Generating a name doesn't yet create the object. Binding it does, and glIsVertexArray would
	// be false without this step.
	glBindVertexArray(vao);
	EXPECT_TRUE(glIsVertexArray(vao));
	glDeleteVertexArrays(1, &vao);
	EXPECT_FALSE(glIsVertexArray(vao));
	GLuint program = glCreateProgram();
	EXPECT_NE(0U, program);
	glDeleteProgram(program);
	EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(DeviceTest, CurrentDeviceFollowsConstructionAndDestruction)
{
	// Holds if devices of earlier tests in the process are gone, since the current device is
	// shared by them.
	EXPECT_FALSE(has_current_device());
	G::Window second_window(display, 64, 64);
	auto first = std::make_unique<Device>(window);
	EXPECT_EQ(first.get(), &Device::get_current());
	auto second = std::make_unique<Device>(second_window);
	EXPECT_EQ(second.get(), &Device::get_current());
	// Destroying a device that isn't current must leave the current one as it is.
	first.reset();
	EXPECT_EQ(second.get(), &Device::get_current());
	// Destroying the current device clears the pointer, so that it can't refer to a dead object.
	second.reset();
	EXPECT_FALSE(has_current_device());
}

TEST_F(DeviceTest, FailedConstructionLeavesNoCurrentDevice)
{
	// Stays alive throughout. This shows that a failed construction doesn't bring back the
	// previous device: afterwards there is none, although this one still exists.
	Device first(window);
	G::Window second_window(display, 64, 64);
	{
		// The minor part is not a number, so reading the version throws. The inner block ends the
		// override before the third device is built.
		ScopedEnv force("QORGL_FORCE_VERSION", "3.x");
		// The braces matter: as a statement, Device(second_window) would declare a new variable of
		// that name instead of constructing a device from the window.
		EXPECT_THROW(Device{second_window}, Qor::lexical_error);
	}
	EXPECT_FALSE(has_current_device());
	// The window remains usable after the failure, and a new device on it becomes current as
	// usual.
	Device third(second_window);
	EXPECT_EQ(&third, &Device::get_current());
}

TEST_F(DeviceTest, ForcedVersionOnlyLowers)
{
	// Measured with whatever the environment sets and copied out, as the temporary device ends
	// with this statement.
	const Version driver = Device(window).get_info().api_version;
	// Otherwise forcing 3.3 would not lower anything, and the first case would expect the wrong
	// version.
	ASSERT_TRUE(driver>=Version(3, 3));
	struct Case { std::string forced; Version expected; };
	// Parts after the minor number are ignored, so "2.1.7" gives 2.1. A higher or empty value
	// leaves the driver's version. The last case tests the nearest step up: with a 4.5 driver,
	// "4.6" must still give 4.5.
	const Case cases[] = {
		{ "3.3", Version(3, 3) },
		{ "2.1.7", Version(2, 1) },
		{ "9.0", driver },
		{ "", driver },
		{ Qor::format("%d.%d", driver.major, driver.minor+1), driver },
	};
	for(const Case &c: cases)
	{
		SCOPED_TRACE(c.forced);
		ScopedEnv force("QORGL_FORCE_VERSION", c.forced);
		EXPECT_EQ(c.expected, Device(window).get_info().api_version);
	}
}
