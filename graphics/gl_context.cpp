/*
 * Creates an OpenGL context through GLX and draws into a child window laid over the program's
 * window. The constructor picks one of two paths by the server's GLX version; both choose a
 * format, make the child window with a matching colormap and leave the context current. Each
 * resource is kept in the private part as it is made, so that one release function serves both the
 * destructor and a failed construction. The drawables are registered with the display, which can
 * then drop errors on them after the parent window was destroyed from outside.
 */
#include "graphics/gl_context.h"
#include <set>
#include <string>
#include <GL/glx.h>
#include "core/format.h"
#include "graphics/detail/display_private.h"
#include "graphics/detail/glx_request.h"
#include "graphics/detail/window_private.h"
#include "graphics/display.h"
#include "graphics/window.h"

namespace Qor {
namespace Graphics {

namespace {

const char *bool_text(bool b)
{
	return b ? "true" : "false";
}

// The two special values of major are written as words; otherwise 3 and 3 become "3.3".
std::string version_text(const GLOptions::Version &v)
{
	if(v.major==GLOptions::LATEST)
		return "LATEST";
	if(v.major==GLOptions::DEFAULT)
		return "DEFAULT";
	return format("%d.%d", v.major, v.minor);
}

bool has_extension(const std::set<std::string> &extensions, const char *name)
{
	return extensions.count(name);
}

} // namespace


unsupported_gl_mode::unsupported_gl_mode(const GLOptions &o):
	runtime_error(format("{ .alpha=%s, .stencil=%s, .doublebuffer=%s, .multisample=%d, .forward_compatible=%s, .core_profile=%s, .gl_version=%s }",
		bool_text(o.alpha), bool_text(o.stencil), bool_text(o.doublebuffer), o.multisample,
		bool_text(o.forward_compatible), bool_text(o.core_profile), version_text(o.gl_version)))
{ }


// What the context owns on the server. A null or None member has not been created, which lets
// release clean up after a construction that stopped halfway.
struct GLContext::Private
{
	GLXContext context = nullptr;
	::Window subwindow = None;
	// Set only on the GLX 1.3 path. Where it is None, the child window itself is the drawable.
	GLXWindow glx_window = None;
	Colormap colormap = None;
	// Stays empty on GLX 1.0, so that each extension then counts as absent.
	std::set<std::string> extensions;

	void release(::Display *);
};

// Takes things down in reverse order of use: the context is detached, then the GLX window goes
// before the X window it wraps, and the colormap after the window that uses it.
void GLContext::Private::release(::Display *dpy)
{
	if(glx_window)
	{
		// A context that is still current would not be destroyed until it is released, so it is
		// detached first.
		glXMakeContextCurrent(dpy, None, None, nullptr);
		glXDestroyWindow(dpy, glx_window);
	}
	else if(context)
		glXMakeCurrent(dpy, None, nullptr);
	if(context)
		glXDestroyContext(dpy, context);
	if(subwindow)
		XDestroyWindow(dpy, subwindow);
	if(colormap)
		XFreeColormap(dpy, colormap);
	// Cleared so that a second call finds nothing to free.
	context = nullptr;
	subwindow = None;
	glx_window = None;
	colormap = None;
}


GLContext::GLContext(Window &w, const GLOptions &options):
	display(w.get_display()),
	window(w),
	priv(std::make_unique<Private>())
{
	::Display *dpy = display.get_private().display;
	int error_base = 0;
	int event_base = 0;
	if(!glXQueryExtension(dpy, &error_base, &event_base))
		throw std::runtime_error("glX not found");
	// The display needs this base to recognise GLX errors about drawables of a destroyed window.
	display.get_private().glx_error_base = error_base;

	int major = 0;
	int minor = 0;
	glXQueryVersion(dpy, &major, &minor);
	// The extension string can be asked for from GLX 1.1 on.
	if(major>1 || minor>=1)
		priv->extensions = Internal::split_extensions(glXQueryExtensionsString(dpy, DefaultScreen(dpy)));

	try
	{
		// Frame buffer configurations and GLX windows came with GLX 1.3: 1.4 takes the first path,
		// 1.2 the second.
		if(major>1 || minor>2)
			create_glx13(options);
		else
			create_glx11(options);
	}
	catch(...)
	{
		// The destructor does not run when the constructor throws, so what was made so far is
		// released here.
		priv->release(dpy);
		throw;
	}

	// Connected last, when there is a child window for window_resized to change.
	resize_connection = window.signal_resize.connect(sigc::mem_fun(this, &GLContext::window_resized));
}

GLContext::~GLContext()
{
	// Disconnected first, so that no resize reaches a child window that is already destroyed.
	resize_connection.disconnect();
	priv->release(display.get_private().display);
}

namespace {

/* Makes the child window that the context draws into.  It selects no
events, so input over it reaches the parent. */
::Window create_subwindow(::Display *dpy, const Window &window, XVisualInfo &visual, Colormap &colormap)
{
	// The chosen visual may differ from the parent's, and a window needs a colormap of its own
	// visual. The reference is the private member, so release can free the colormap whatever
	// happens afterwards.
	colormap = XCreateColormap(dpy, DefaultRootWindow(dpy), visual.visual, AllocNone);
	XSetWindowAttributes attributes = { };
	attributes.colormap = colormap;
	const WindowOptions &options = window.get_options();
	::Window subwindow = XCreateWindow(dpy, window.get_private().window, 0, 0, options.width, options.height,
		0, visual.depth, InputOutput, visual.visual, CWColormap, &attributes);
	XMapWindow(dpy, subwindow);
	return subwindow;
}

// The version can be read only with a context current, so a temporary one is made, asked and
// destroyed. It needs a drawable, which is why the GLX window must exist before this call.
GLOptions::Version query_latest_version(::Display *dpy, GLXFBConfig config, GLXWindow drawable, const GLOptions &options)
{
	GLXContext temporary = glXCreateNewContext(dpy, config, GLX_RGBA_TYPE, nullptr, True);
	if(!temporary)
		throw unsupported_gl_mode(options);
	glXMakeContextCurrent(dpy, drawable, drawable, temporary);
	const GLubyte *text = glGetString(GL_VERSION);
	// Copied before the context goes, since the text belongs to the GL.
	std::string version_text = (text ? reinterpret_cast<const char *>(text) : "");
	glXMakeContextCurrent(dpy, None, None, nullptr);
	glXDestroyContext(dpy, temporary);
	if(!text)
		throw unsupported_gl_mode(options);
	return Internal::parse_gl_version(version_text, options);
}

} // namespace

void GLContext::create_glx13(const GLOptions &options)
{
	::Display *dpy = display.get_private().display;
	std::vector<int> fb_attributes = Internal::fb_config_attributes(options);
	int n_configs = 0;
	// The list comes sorted with the best match first, so its first entry is taken.
	GLXFBConfig *configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), fb_attributes.data(), &n_configs);
	if(!configs || n_configs<1)
	{
		if(configs)
			XFree(configs);
		throw unsupported_gl_mode(options);
	}
	GLXFBConfig config = configs[0];
	// Frees only the array; the configuration handle stays valid.
	XFree(configs);

	XVisualInfo *visual = glXGetVisualFromFBConfig(dpy, config);
	if(!visual)
		throw unsupported_gl_mode(options);
	priv->subwindow = create_subwindow(dpy, window, *visual, priv->colormap);
	XFree(visual);
	priv->glx_window = glXCreateWindow(dpy, config, priv->subwindow, nullptr);
	// Both ids are entered under the parent window, because its destruction takes the child window
	// with it and requests on either then fail.
	display.get_private().add_drawable(priv->subwindow, window.get_private().window);
	display.get_private().add_drawable(priv->glx_window, window.get_private().window);

	// A specific version or forward compatibility needs the attribute call of an extension; a
	// default request is served by plain GLX below.
	if(options.forward_compatible || options.gl_version.major!=GLOptions::DEFAULT)
	{
		if(!has_extension(priv->extensions, "GLX_ARB_create_context") || !has_extension(priv->extensions, "GLX_ARB_get_proc_address"))
			throw unsupported_gl_mode(options);

		GLOptions::Version version = options.gl_version;
		if(version.major==GLOptions::LATEST)
			version = query_latest_version(dpy, config, priv->glx_window, options);

		auto create_context = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
			glXGetProcAddressARB(reinterpret_cast<const GLubyte *>("glXCreateContextAttribsARB")));
		if(!create_context)
			throw unsupported_gl_mode(options);

		// A refused version comes as an X error; catch it here rather than at the next tick.
		XSync(dpy, False);
		// Errors of earlier requests are thrown here under their own message, so that they are not
		// mistaken for a refusal of the context.
		Display::check_error();
		std::vector<int> attributes = Internal::context_attributes(options, version.major, version.minor);
		priv->context = create_context(dpy, config, nullptr, True, attributes.data());
		// Waits until the server has answered, so that a refusal has already reached the error
		// handler.
		XSync(dpy, False);
		std::string error;
		// take_error stands first so that it runs even when the context is null; otherwise the
		// stored error would surface again at the next check.
		if(Display::Private::take_error(error) || !priv->context)
			throw unsupported_gl_mode(options);
	}
	else
	{
		priv->context = glXCreateNewContext(dpy, config, GLX_RGBA_TYPE, nullptr, True);
		if(!priv->context)
			throw unsupported_gl_mode(options);
	}

	glXMakeContextCurrent(dpy, priv->glx_window, priv->glx_window, priv->context);
}

void GLContext::create_glx11(const GLOptions &options)
{
	// Plain GLX context creation cannot ask for a version, so such requests are refused before
	// anything is made.
	if(options.forward_compatible || options.gl_version.major!=GLOptions::DEFAULT)
		throw unsupported_gl_mode(options);

	::Display *dpy = display.get_private().display;
	std::vector<int> attributes = Internal::visual_attributes(options);
	XVisualInfo *visual = glXChooseVisual(dpy, DefaultScreen(dpy), attributes.data());
	if(!visual)
		throw unsupported_gl_mode(options);

	priv->context = glXCreateContext(dpy, visual, nullptr, True);
	if(!priv->context)
	{
		XFree(visual);
		throw unsupported_gl_mode(options);
	}
	priv->subwindow = create_subwindow(dpy, window, *visual, priv->colormap);
	XFree(visual);
	display.get_private().add_drawable(priv->subwindow, window.get_private().window);

	glXMakeCurrent(dpy, priv->subwindow, priv->context);
}

void GLContext::swap_buffers()
{
	::Display *dpy = display.get_private().display;
	// The GLX window is the drawable where there is one, the child window otherwise;
	// set_swap_interval chooses the same way.
	glXSwapBuffers(dpy, priv->glx_window ? priv->glx_window : priv->subwindow);
}

bool GLContext::has_swap_control() const
{
	return has_extension(priv->extensions, "GLX_EXT_swap_control");
}

void GLContext::set_swap_interval(unsigned interval)
{
	// Some servers hand out a pointer for any name; calling it without the extension crashes.
	using SwapInterval = void (*)(::Display *, GLXDrawable, int);
	SwapInterval swap_interval = nullptr;
	if(has_swap_control())
		swap_interval = reinterpret_cast<SwapInterval>(
			glXGetProcAddress(reinterpret_cast<const GLubyte *>("glXSwapIntervalEXT")));
	// Covers both cases, a missing extension and a name that gives no pointer.
	if(!swap_interval)
		throw std::runtime_error("glXSwapIntervalEXT not found");

	::Display *dpy = display.get_private().display;
	swap_interval(dpy, priv->glx_window ? priv->glx_window : priv->subwindow, interval);
}

void GLContext::window_resized(unsigned width, unsigned height)
{
	// A child window does not follow its parent's size by itself, so it is fitted to cover it
	// again.
	XMoveResizeWindow(display.get_private().display, priv->subwindow, 0, 0, width, height);
}

} // namespace Graphics
} // namespace Qor
