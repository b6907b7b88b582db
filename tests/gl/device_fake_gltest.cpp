// The device's reading of version texts and limits that Mesa never reports,
// given by the test's own glGetString and glGetIntegerv.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/device.h"
#include "gl/error.h"
#include "gl/extensions/all_extensions.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "tests/gl/fake_driver.h"
#include "tests/gl/own_process.h"
#include "tests/gl/print_version.h"
#include "tests/gl/scoped_env.h"

using namespace Qor::GL;
using QorTest::FakeDriver;
using QorTest::ScopedEnv;
namespace G = Qor::Graphics;

namespace {

// An explicit version: the newest-version request reads GL_VERSION itself.
G::GLOptions core_33()
{
	G::GLOptions options = OpenGLDevice::create_default_options();
	options.gl_version.major = 3;
	options.gl_version.minor = 3;
	return options;
}

// Builds an answer for the fake driver. A null text is recorded in its own flag, so that a driver
// returning a null pointer can be told from one returning an empty string.
FakeDriver::Text fake(const char *text)
{
	FakeDriver::Text t;
	t.active = true;
	t.null = !text;
	t.value = (text ? text : "");
	return t;
}

// The window is initialised from the display, so the display has to be declared first.
// FakeDriver's settings are static and outlast a test; resetting before and after keeps one test's
// answers from reaching the next.
class FakeDriverTest: public testing::Test
{
protected:
	G::Display display;
	G::Window window{display, 64, 64};

	void SetUp() override { FakeDriver::reset(); }
	void TearDown() override { FakeDriver::reset(); }
};

} // namespace

TEST_F(FakeDriverTest, VersionTexts)
{
	struct Case { const char *text; const char *forced; Version expected; };
	// A forced version can lower the driver's but not raise it: 4.6 forced to 3.3 gives 3.3, while
	// 3.3 forced to 4.6 stays 3.3. The "OpenGL ES " prefix is skipped, a missing minor number
	// counts as 0, and text without a version gives 0.0. A null text gives 0.0 even when 3.3 is
	// forced, as that would raise it.
	const Case cases[] = {
		{ "4.6.0 NVIDIA 535.54", "", Version(4, 6) },
		{ "4.6.0 NVIDIA 535.54", "3.3", Version(3, 3) },
		{ "3.3 Mesa 22.3.6", "4.6", Version(3, 3) },
		{ "OpenGL ES 3.2 Mesa 22.3.6", "", Version(3, 2) },
		{ "OpenGL ES ", "", Version(0, 0) },
		{ "4 Vendor", "", Version(4, 0) },
		{ nullptr, "", Version(0, 0) },
		{ nullptr, "3.3", Version(0, 0) },
	};
	for(const Case &c: cases)
	{
		SCOPED_TRACE(c.text ? c.text : "(null)");
		FakeDriver::version = fake(c.text);
		// Has to be alive while the device below is constructed, and restores the variable at the
		// end of each pass.
		ScopedEnv force("QORGL_FORCE_VERSION", c.forced);
		// The device is a temporary that lasts until the end of this statement, so each case
		// starts with a new one.
		EXPECT_EQ(c.expected, Device(window, core_33()).get_info().api_version);
	}
}

TEST_F(FakeDriverTest, GlslVersionOfOpenGLES)
{
	// The first GLSL version found is kept for later devices, as the next test shows. A device
	// made earlier in the same process would therefore hide the text faked here.
	QOR_SKIP_UNLESS_OWN_PROCESS();
	FakeDriver::glsl_version = fake("OpenGL ES GLSL ES 3.20");
	Device device(window, core_33());
	EXPECT_EQ(Version(3, 20), device.get_info().glsl_features.glsl_version);
}

TEST_F(FakeDriverTest, MissingGlslVersionFailsUntilTheDriverGivesOne)
{
	QOR_SKIP_UNLESS_OWN_PROCESS();
	FakeDriver::glsl_version = fake(nullptr);
	try
	{
		Device device(window, core_33());
		// Reached when the constructor doesn't throw, which would otherwise let the test pass
		// without checking the message.
		ADD_FAILURE() << "a device without a GLSL version";
	}
	catch(const std::runtime_error &e)
	{
		EXPECT_STREQ("GLSL version not available", e.what());
	}
	// A device whose construction failed must not stay behind as the current one.
	EXPECT_THROW(Device::get_current(), invalid_operation);

	// The failure isn't remembered: once the driver gives a text, the next device succeeds. The
	// minor part is read as a whole number, so "4.10" is version 4 with minor 10, not 4.1.
	FakeDriver::glsl_version = fake("4.10 - Build 31.0");
	Device device(window, core_33());
	EXPECT_EQ(Version(4, 10), get_glsl_version());
	// From here on the driver's answer no longer matters. The second device still reports 4.10, so
	// the version was kept from the first success.
	FakeDriver::glsl_version = fake("1.10");
	EXPECT_EQ(Version(4, 10), Device(window, core_33()).get_info().glsl_features.glsl_version);
}

TEST_F(FakeDriverTest, StorageBufferBindingsSizeTheTableNotTheShaderRange)
{
	// A value unlike the shader range of 8, so that the two can't be confused: the limit and the
	// binding table must follow the driver, the range must not.
	FakeDriver::integers[GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS] = 96;
	Device device(window, core_33());
	// The version isn't faked here, so the real driver has to give at least 4.3, where storage
	// buffers are core. Without them the limit would fall back to 8, as the 3.3 test shows.
	ASSERT_TRUE(device.get_info().api_version>=Version(4, 3));
	EXPECT_EQ(96U, device.get_info().limits.max_storage_buffer_bindings);
	EXPECT_EQ(96U, device.bound_storage_buffers.size());
	EXPECT_EQ(8U, device.get_info().glsl_features.storage_buffer_binding_range);
}

TEST_F(FakeDriverTest, Version46GrantsEveryUnitUnlessDisabled)
{
	QOR_SKIP_UNLESS_OWN_PROCESS();
	// Names are separated by spaces. Disabling has to win over the version, which would otherwise
	// grant both units.
	ScopedEnv disable("QORGL_DISABLE_EXTENSIONS", "GL_ARB_gl_spirv GL_QOR_texture1D");
	FakeDriver::version = fake("4.6.0 Fake");
	Device device(window, core_33());
	for(Extension *ext: all_extensions)
	{
		const std::string name = ext->get_name();
		// Level 2 stands for a unit granted in its core form and 0 for one that is missing. The ||
		// binds tighter than the conditional, so either name selects 0.
		EXPECT_EQ(name=="GL_ARB_gl_spirv" || name=="GL_QOR_texture1D" ? 0 : 2, ext->get_support_level()) << name;
	}
	// The function pointers of a disabled unit stay null, while those of units that are still
	// granted are loaded.
	EXPECT_EQ(nullptr, glSpecializeShader);
	EXPECT_EQ(nullptr, Qor::GL::glTexImage1D);  // <GL/gl.h> declares a global one too
	EXPECT_NE(nullptr, glTextureStorage2D);
}

// A 3.3 driver that lists nothing: exactly the units whose core version is
// above 3.3 are missing.
TEST_F(FakeDriverTest, Version33WithoutExtensionList)
{
	QOR_SKIP_UNLESS_OWN_PROCESS();
	FakeDriver::version = fake("3.3 Fake");
	// With an empty list no unit can be granted as an extension, so the faked version alone
	// decides.
	FakeDriver::integers[GL_NUM_EXTENSIONS] = 0;
	Device device(window, core_33());
	ASSERT_TRUE(get_listed_extensions().empty());

	// A new unit whose core version is above 3.3 has to be added here, as the loop expects level 2
	// from any name that is not in the set.
	const std::set<std::string> above_33 = {
		"GL_ARB_buffer_storage", "GL_ARB_clip_control", "GL_ARB_compute_shader", "GL_ARB_direct_state_access",
		"GL_ARB_enhanced_layouts", "GL_ARB_ES2_compatibility", "GL_ARB_explicit_uniform_location",
		"GL_ARB_get_texture_sub_image", "GL_ARB_gl_spirv", "GL_ARB_gpu_shader5", "GL_ARB_gpu_shader_fp64",
		"GL_ARB_internalformat_query", "GL_ARB_internalformat_query2", "GL_ARB_program_interface_query",
		"GL_ARB_separate_shader_objects", "GL_ARB_shader_image_load_store", "GL_ARB_shader_storage_buffer_object",
		"GL_ARB_tessellation_shader", "GL_ARB_texture_storage", "GL_ARB_texture_storage_multisample",
		"GL_ARB_vertex_attrib_binding", "GL_EXT_texture_filter_anisotropic",
	};
	for(Extension *ext: all_extensions)
		EXPECT_EQ(above_33.count(ext->get_name()) ? 0 : 2, ext->get_support_level()) << ext->get_name();

	// The GLSL feature flags have to agree with the unit levels: those within 3.3 are set, those
	// above it are clear.
	const SL::Features &f = device.get_info().glsl_features;
	EXPECT_TRUE(f.arb_explicit_attrib_location && f.arb_uniform_buffer_object && f.ext_gpu_shader4 && f.ext_texture_array);
	EXPECT_FALSE(f.arb_enhanced_layouts || f.arb_explicit_uniform_location || f.arb_gpu_shader5
		|| f.arb_separate_shader_objects || f.arb_shader_storage_buffer_object);
	const DeviceLimits &l = device.get_info().limits;
	// Without the units behind them, these limits take fixed fallbacks: 8 bindings each, and an
	// anisotropy of 1.
	EXPECT_EQ(8U, l.max_storage_texture_bindings);
	EXPECT_EQ(8U, l.max_storage_buffer_bindings);
	EXPECT_EQ(1.0f, l.max_anisotropy);
}

// A 1.5 driver whose single extension string lists the old ARB extensions:
// level 1 loads their own names, the shader objects' renamed ones included.
TEST_F(FakeDriverTest, Version15LoadsArbNames)
{
	QOR_SKIP_UNLESS_OWN_PROCESS();
	FakeDriver::version = fake("1.5 Fake");
	FakeDriver::glsl_version = fake("1.10");
	// Starts from plain options instead of core_33(), because the test needs a context that still
	// offers the old ARB names. The two assertions on is_listed check that it does.
	G::GLOptions legacy;
	legacy.doublebuffer = true;
	Device device(window, legacy);
	ASSERT_EQ(Version(1, 5), device.get_info().api_version);
	ASSERT_TRUE(is_listed("GL_ARB_shader_objects"));
	ASSERT_TRUE(is_listed("GL_ARB_vertex_shader"));

	// Level 1 means that the unit came from a listed extension and 2 that its core form is used.
	// Version 1.5 is too old for core shaders but already has buffer mapping, hence the different
	// levels.
	EXPECT_EQ(1, GL_ARB_shader_objects.get_support_level());
	EXPECT_EQ(1, GL_ARB_vertex_shader.get_support_level());
	EXPECT_EQ(2, GL_OES_mapbuffer.get_support_level());
	EXPECT_EQ(2, GL_QOR_texture1D.get_support_level());
	EXPECT_EQ(0, GL_QOR_primitive_restart.get_support_level());
	// The umbrella gives the core names below their version.
	ASSERT_TRUE(is_listed("GL_ARB_framebuffer_object"));
	EXPECT_EQ(2, GL_EXT_framebuffer_object.get_support_level());
	// The slot must hold the function under its core name, without a suffix, although the version
	// is below the one that made it core. The cast is needed to compare pointers of different
	// function types.
	EXPECT_EQ(get_proc_address("glGenFramebuffers"), reinterpret_cast<void (*)()>(glGenFramebuffers));

	// Pairs a loaded function with the name it should have been loaded from. Programs and shaders
	// share one deletion function in the old extension, so both slots are expected to hold
	// glDeleteObjectARB.
	struct Slot { void (*slot)(); const char *name; };
	const Slot slots[] = {
		{ reinterpret_cast<void (*)()>(glCreateProgram), "glCreateProgramObjectARB" },
		{ reinterpret_cast<void (*)()>(glDeleteProgram), "glDeleteObjectARB" },
		{ reinterpret_cast<void (*)()>(glDeleteShader), "glDeleteObjectARB" },
		{ reinterpret_cast<void (*)()>(glGetProgramiv), "glGetObjectParameterivARB" },
		{ reinterpret_cast<void (*)()>(glGetShaderInfoLog), "glGetInfoLogARB" },
		{ reinterpret_cast<void (*)()>(glUniform1f), "glUniform1fARB" },
		{ reinterpret_cast<void (*)()>(glVertexAttribPointer), "glVertexAttribPointerARB" },
	};
	for(const Slot &s: slots)
		EXPECT_EQ(get_proc_address(s.name), s.slot) << s.name;

	// Only the old object query knows the object type.
	GLuint program = glCreateProgram();
	ASSERT_NE(0U, program);
	GLint type = 0;
	// GL_OBJECT_TYPE_ARB is a query of the old object interface. Getting an answer proves that the
	// call really arrives at glGetObjectParameterivARB, which comparing addresses alone doesn't
	// show.
	glGetProgramiv(program, GL_OBJECT_TYPE_ARB, &type);
	EXPECT_EQ(GL_PROGRAM_OBJECT_ARB, type);
	glDeleteProgram(program);
	// Confirms that the calls above, the old query included, raised no GL error.
	EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}
