/*
 * Checks the GLSL feature tables looked up by graphics API, either for a given API version or for
 * the latest one. Expected results are literal rows, which the tests loop over, comparing GLSL
 * version, extension flags and binding ranges. The flags are first folded into a string of digits,
 * so a whole set fits in one column. A last test covers a default-constructed object and an API
 * value that both lookups must reject.
 */
#include <stdexcept>
#include <gtest/gtest.h>
#include "gl/sl/features.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

/** The nine flags in declaration order as a string of 0 and 1. */
std::string flags(const Features& f)
{
	// The order here has to match the flags column of Row: OpenGL 3.2 expects "000001011", whose
	// ones at positions 5, 7 and 8, counted from zero, are the uniform buffer, gpu_shader4 and
	// texture array flags.
	std::string s;
	for(bool b: { f.arb_enhanced_layouts, f.arb_explicit_attrib_location, f.arb_explicit_uniform_location,
			f.arb_gpu_shader5, f.arb_separate_shader_objects, f.arb_uniform_buffer_object,
			f.arb_shader_storage_buffer_object, f.ext_gpu_shader4, f.ext_texture_array })
		s += (b ? '1' : '0');
	return s;
}

struct Row
{
	GraphicsApi api;
	Version api_version;
	Version glsl;
	/** enhanced_layouts, attrib_location, uniform_location, gpu_shader5,
	separate_shader_objects, ubo, ssbo, gpu_shader4, texture_array */
	const char* flags;
	unsigned uniform, texture, storage_texture, storage_buffer;
};

} // namespace

TEST(FeaturesTest, FromApiVersion)
{
	// From OpenGL 3.3 on, the expected GLSL version is the major number with ten times the minor,
	// so 4.5 gives 4.50, while 2.0 to 3.2 step through 1.10 to 1.50.
	const Row rows[] =
	{
		{ OPENGL, { 2, 0 }, { 1, 10 }, "000000000", 24, 32, 8, 8 },
		{ OPENGL, { 2, 1 }, { 1, 20 }, "000000010", 24, 32, 8, 8 },
		{ OPENGL, { 3, 0 }, { 1, 30 }, "000000011", 24, 32, 8, 8 },
		{ OPENGL, { 3, 1 }, { 1, 40 }, "000000011", 24, 32, 8, 8 },
		{ OPENGL, { 3, 2 }, { 1, 50 }, "000001011", 24, 48, 8, 8 },
		{ OPENGL, { 3, 3 }, { 3, 30 }, "010001011", 36, 48, 8, 8 },
		{ OPENGL, { 4, 0 }, { 4, 0 }, "010101011", 60, 80, 8, 8 },
		{ OPENGL, { 4, 1 }, { 4, 10 }, "010111011", 60, 80, 8, 8 },
		{ OPENGL, { 4, 2 }, { 4, 20 }, "010111111", 60, 80, 8, 8 },
		{ OPENGL, { 4, 3 }, { 4, 30 }, "011111111", 84, 96, 8, 8 },
		{ OPENGL, { 4, 4 }, { 4, 40 }, "111111111", 84, 96, 8, 8 },
		{ OPENGL, { 4, 5 }, { 4, 50 }, "111111111", 84, 96, 8, 8 },
		{ OPENGL, { 4, 6 }, { 4, 60 }, "111111111", 84, 96, 8, 8 },
		{ OPENGL, { 1, 3 }, { 1, 30 }, "000000000", 24, 16, 8, 8 },
		{ OPENGL_ES, { 2, 0 }, { 1, 0 }, "000000000", 24, 8, 4, 4 },
		{ OPENGL_ES, { 3, 0 }, { 3, 0 }, "010001011", 24, 32, 4, 4 },
		{ OPENGL_ES, { 3, 1 }, { 3, 10 }, "011011111", 36, 48, 4, 4 },
		{ OPENGL_ES, { 3, 2 }, { 3, 20 }, "111111111", 72, 96, 4, 4 },
		{ VULKAN, { 1, 0 }, { 4, 60 }, "000000000", 72, 96, 24, 24 },
		{ VULKAN, { 1, 2 }, { 4, 60 }, "000000000", 72, 96, 24, 24 },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(testing::Message() << r.api << " " << r.api_version.major << "." << r.api_version.minor);
		Features f = Features::from_api_version(r.api, r.api_version);
		EXPECT_EQ(r.api, f.target_api);
		EXPECT_EQ(r.glsl, f.glsl_version) << f.glsl_version.major << "." << f.glsl_version.minor;
		EXPECT_EQ(r.flags, flags(f));
		EXPECT_EQ(r.uniform, f.uniform_binding_range);
		EXPECT_EQ(r.texture, f.texture_binding_range);
		EXPECT_EQ(r.storage_texture, f.storage_texture_binding_range);
		EXPECT_EQ(r.storage_buffer, f.storage_buffer_binding_range);
		// The same value is expected whatever the API, so it has no column in the table.
		EXPECT_EQ(0x80000000U, f.constant_id_range);
	}
}

TEST(FeaturesTest, Latest)
{
	// The api_version column stays empty because latest() takes the API alone. The OpenGL and
	// OpenGL ES rows repeat the values of the 4.6 and 3.2 rows above.
	const Row rows[] =
	{
		{ OPENGL, { }, { 4, 60 }, "111111111", 84, 96, 8, 8 },
		{ OPENGL_ES, { }, { 3, 20 }, "111111111", 72, 96, 4, 4 },
		{ VULKAN, { }, { 4, 60 }, "000000000", 72, 96, 24, 24 },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.api);
		Features f = Features::latest(r.api);
		EXPECT_EQ(r.api, f.target_api);
		EXPECT_EQ(r.glsl, f.glsl_version);
		EXPECT_EQ(r.flags, flags(f));
		EXPECT_EQ(r.uniform, f.uniform_binding_range);
		EXPECT_EQ(r.texture, f.texture_binding_range);
		EXPECT_EQ(r.storage_texture, f.storage_texture_binding_range);
		EXPECT_EQ(r.storage_buffer, f.storage_buffer_binding_range);
	}
}

TEST(FeaturesTest, DefaultsAndUnknownApi)
{
	Features f;
	EXPECT_EQ(OPENGL, f.target_api);
	EXPECT_EQ(Version(0, 0), f.glsl_version);
	EXPECT_EQ("000000000", flags(f));
	EXPECT_EQ(0x80000000U, f.constant_id_range);

	const GraphicsApi unknown = static_cast<GraphicsApi>(3);
	// EXPECT_THROW would not check the message. A call that returns normally falls through to
	// ADD_FAILURE.
	try
	{
		Features::latest(unknown);
		ADD_FAILURE() << "latest accepted API 3";
	}
	catch(const std::invalid_argument& e)
	{
		EXPECT_STREQ("Features::latest", e.what());
	}
	try
	{
		Features::from_api_version(unknown, Version(4, 6));
		ADD_FAILURE() << "from_api_version accepted API 3";
	}
	catch(const std::invalid_argument& e)
	{
		EXPECT_STREQ("Features::from_api_version", e.what());
	}
}
