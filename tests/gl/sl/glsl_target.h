#ifndef QOR_TESTS_GL_SL_GLSL_TARGET_H
#define QOR_TESTS_GL_SL_GLSL_TARGET_H

#include "gl/graphics_api.h"
#include "gl/version.h"

namespace QorTest {

/** A target of the tests that write modules for several GLSL versions. */
struct GlslTarget
{
	const char* name;
	Qor::GL::GraphicsApi api;
	Qor::GL::Version api_version;
	/** Written as the module's #version, so that the output is of this version. */
	int glsl_version;
};

} // namespace QorTest

#endif
