#ifndef QOR_TESTS_GL_RECORDING_RENDERER_H
#define QOR_TESTS_GL_RECORDING_RENDERER_H

#include <string>
#include <vector>

namespace QorTest {

/**
What the test build of Renderer was asked to do, one line per call:
"setup", "winding N", "draw MODE COUNT TYPE OFFSET" and "instanced N ...".
Draws also refresh the setup and upload dirty data as the real renderer does;
with draw_for_real they reach the GL.
*/
struct RendererLog
{
	static std::vector<std::string> calls;
	static bool draw_for_real;
};

} // namespace QorTest

#endif
