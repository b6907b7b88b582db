/*
 * Opens the display, picks a config and creates the pbuffer, stopping at the first failure with
 * its reason.
 */
#include "tests/gl/glx_pbuffer.h"

namespace QorTest {

std::string open_glx_pbuffer(Display*& display, GLXFBConfig& config, GLXPbuffer& pbuffer, int width, int height)
{
	display = XOpenDisplay(nullptr);
	if(!display)
		return "cannot open the X display";

	const int attribs[] = { GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None };
	int n_configs = 0;
	GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attribs, &n_configs);
	if(!configs || n_configs==0)
		return "no GLX pbuffer config";
	// XFree releases just the array; the config handle copied out of it stays usable while the
	// display is open.
	config = configs[0];
	XFree(configs);

	const int pbuffer_attribs[] = { GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None };
	pbuffer = glXCreatePbuffer(display, config, pbuffer_attribs);
	return (pbuffer ? std::string() : "cannot create a GLX pbuffer");
}

} // namespace QorTest
