/*
 * Ties an X window to a Display, which must outlive it because the destructor still uses it.
 * Callers set options through a constructor or reconfigure(), and connect to the signals that
 * handle_event() emits.
 */
#ifndef QOR_GRAPHICS_WINDOW_H
#define QOR_GRAPHICS_WINDOW_H

#include <memory>
#include <string>
#include <sigc++/signal.h>
#include "core/non_copyable.h"
#include "graphics/window_options.h"

// Xlib's XEvent is a typedef of this union; declaring it here keeps the Xlib headers and their
// macros out of users' code.
union _XEvent;

namespace Qor {
namespace Graphics {

class Display;

/** A top-level window whose X events become signals. */
class Window: public NonCopyable
{
public:
	struct Private;

	sigc::signal<void, const _XEvent &> signal_input_event;
	sigc::signal<void> signal_got_focus;
	sigc::signal<void> signal_lost_focus;
	sigc::signal<void, int, int> signal_move;
	sigc::signal<void, unsigned, unsigned> signal_resize;
	sigc::signal<void, unsigned, unsigned, unsigned, unsigned, const _XEvent &> signal_expose;
	sigc::signal<void> signal_close;

private:
	Display &display;
	// Holds the requested geometry first, then what the window system reports.
	WindowOptions options;
	// Follows show() and hide(), not the map events.
	bool visible = false;
	bool kbd_autorepeat = true;
	bool platform_option = false;
	bool resize_pending = false;
	bool move_pending = false;
	// Private is incomplete here, so the destructor must be defined where its full type is known.
	std::unique_ptr<Private> priv;

public:
	Window(Display &, const WindowOptions &);
	Window(Display &, unsigned width, unsigned height, bool fullscreen = false);
	~Window();

	void reconfigure(const WindowOptions &);
	void set_title(const std::string &);
	void show();
	void hide();
	void show_cursor(bool);
	void warp_pointer(int x, int y);
	void set_keyboard_autorepeat(bool a) { kbd_autorepeat = a; }
	bool get_keyboard_autorepeat() const { return kbd_autorepeat; }
	void set_platform_option(bool);

	/** Turns one X event into signals; the display's event pump calls it. */
	bool handle_event(const _XEvent &);

	Display &get_display() const { return display; }
	const WindowOptions &get_options() const { return options; }
	bool is_visible() const { return visible; }
	const Private &get_private() const { return *priv; }

private:
	void init();
	void set_fullscreen_mode();
	void platform_set_option(bool) { }
	void wait_for_unmap();
	void configured(const _XEvent &);
};

} // namespace Graphics
} // namespace Qor

#endif
