#ifndef QOR_GRAPHICS_GL_CONTEXT_H
#define QOR_GRAPHICS_GL_CONTEXT_H

#include <memory>
#include <stdexcept>
#include <sigc++/connection.h>
#include "core/non_copyable.h"
#include "graphics/gl_options.h"

namespace Qor {
namespace Graphics {

class Display;
class Window;

/** A request for an OpenGL context that the GLX implementation refused. */
class unsupported_gl_mode: public std::runtime_error
{
public:
	explicit unsupported_gl_mode(const GLOptions &);
};

/** An OpenGL context over GLX that draws into a child window covering its
window.  It is current on the constructing thread from construction on. */
class GLContext: public NonCopyable
{
public:
	struct Private;

private:
	Display &display;
	Window &window;
	std::unique_ptr<Private> priv;
	sigc::connection resize_connection;

public:
	GLContext(Window &, const GLOptions &);
	~GLContext();

	void swap_buffers();
	void set_swap_interval(unsigned);
	/** Whether the server offers swap control, so set_swap_interval works. */
	bool has_swap_control() const;

	void window_resized(unsigned width, unsigned height);

private:
	void create_glx13(const GLOptions &);
	void create_glx11(const GLOptions &);
};

} // namespace Graphics
} // namespace Qor

#endif
