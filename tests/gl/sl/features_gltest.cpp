#include <gtest/gtest.h>
#include "gl/sl/features.h"
#include "tests/gl/gl_device_fixture.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;

using FeaturesDeviceTest = QorTest::GLDeviceTest;

// llvmpipe gives OpenGL 4.5 with GLSL 4.50: the table's GLSL version for the
// device's API version is the one the driver reports.
TEST_F(FeaturesDeviceTest, TableMatchesTheDriversGlslVersion)
{
	const DeviceInfo& info = device.get_info();
	ASSERT_EQ(OPENGL, info.api);
	EXPECT_EQ(Version(4, 50), Features::from_api_version(OPENGL, Version(4, 5)).glsl_version);
	EXPECT_EQ(Features::from_api_version(OPENGL, Version(4, 5)).glsl_version, info.glsl_features.glsl_version);
	EXPECT_EQ(Features::from_api_version(OPENGL, info.api_version).glsl_version, get_glsl_version());
}
