#ifndef QOR_TESTS_GL_GLX_PBUFFER_H
#define QOR_TESTS_GL_GLX_PBUFFER_H

#include <string>
#include <X11/Xlib.h>
#include <GL/glx.h>

namespace QorTest {

/** Opens the test's X server ($DISPLAY) and a pbuffer of the first RGBA
config that has pbuffers, for a context to draw on.  Returns empty, or why
not; what was opened is left for the caller to release. */
std::string open_glx_pbuffer(Display*& display, GLXFBConfig& config, GLXPbuffer& pbuffer, int width, int height);

} // namespace QorTest

#endif
