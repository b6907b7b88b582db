// What batches, uniform blocks and query pools demand of the driver.
#include "gl/backends/opengl/gl_api.h"
#include "gl/backends/opengl/opengl_batch.h"
#include "gl/backends/opengl/opengl_uniform_block.h"
#include "gl/extensions/arb_tessellation_shader.h"
#include "gl/query_pool.h"
#include "tests/gl/error_text.h"
#include "tests/gl/gl_device_test.h"
#include "tests/gl/own_process.h"
#include "tests/gl/scoped_env.h"

using namespace Qor::GL;
using QorTest::error_text;

namespace {

using RequirementTest = QorTest::CheckedGLDeviceTest;

/// A device that must do without the features the classes ask for.
class MissingFeatureTest: public testing::Test
{
protected:
	// Declared before the device because members are initialised in order: the variable has to be
	// set by the time the device is created. The names are separated by spaces, a tab and a
	// newline, so the list's parsing is exercised as well.
	QorTest::ScopedEnv env{"QORGL_DISABLE_EXTENSIONS",
		"GL_QOR_primitive_restart GL_ARB_tessellation_shader\tGL_ARB_uniform_buffer_object\nGL_ARB_occlusion_query2"};
	Qor::Graphics::Display display;
	Qor::Graphics::Window window{display, 64, 64};
	Device device{window};
};

} // namespace

TEST_F(RequirementTest, BatchTypes)
{
	OpenGLBatch triangles(TRIANGLES);
	EXPECT_EQ(GLenum(GL_TRIANGLES), triangles.get_gl_prim_type());
	EXPECT_EQ(GLenum(GL_UNSIGNED_SHORT), triangles.get_gl_index_type());
	// The index type starts as 16-bit and follows the setter.
	triangles.set_index_type(Qor::GL::UNSIGNED_INT);
	EXPECT_EQ(GLenum(GL_UNSIGNED_INT), triangles.get_gl_index_type());

	// Skipping leaves the test here, so the restart and uniform block checks below also need a
	// driver with tessellation.
	if(!GL_ARB_tessellation_shader)
		GTEST_SKIP() << "the driver has no tessellation shaders";
	EXPECT_EQ(GLenum(GL_PATCHES), OpenGLBatch(PATCHES).get_gl_prim_type());
	EXPECT_TRUE(OpenGLBatch::check_restart(false));
	EXPECT_TRUE(OpenGLBatch::check_restart(true));
	// Neither constructor may throw; a thrown exception would fail the test.
	OpenGLUniformBlock plain(false);
	OpenGLUniformBlock buffered(true);
}

TEST_F(MissingFeatureTest, RequirementsNameTheExtension)
{
	QOR_SKIP_UNLESS_OWN_PROCESS();
	// Without the extension, asking whether restart is available gives false, while demanding it
	// throws.
	EXPECT_FALSE(OpenGLBatch::check_restart(false));
	EXPECT_EQ("GL_QOR_primitive_restart", error_text<unsupported_extension>([]{ OpenGLBatch::check_restart(true); }));

	// The braces matter: OpenGLBatch(TRIANGLE_FAN); would declare a variable of that name and test
	// nothing.
	EXPECT_EQ("<no error>", error_text<unsupported_extension>([]{ OpenGLBatch{TRIANGLE_FAN}; }));
	// A failed requirement is checked again at the next construction.
	for(int i=0; i<2; ++i)
		EXPECT_EQ("GL_ARB_tessellation_shader", error_text<unsupported_extension>([]{ OpenGLBatch{PATCHES}; }));

	// A plain block needs no extension; one kept in a buffer does.
	EXPECT_EQ("<no error>", error_text<unsupported_extension>([]{ OpenGLUniformBlock(false); }));
	EXPECT_EQ("GL_ARB_uniform_buffer_object", error_text<unsupported_extension>([]{ OpenGLUniformBlock(true); }));
	EXPECT_EQ("GL_ARB_occlusion_query2", error_text<unsupported_extension>([]{ QueryPool(OCCLUSION_QUERY, 1); }));
}
