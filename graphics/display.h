#ifndef QOR_GRAPHICS_DISPLAY_H
#define QOR_GRAPHICS_DISPLAY_H

#include <memory>
#include <string>
#include <vector>
#include <sigc++/signal.h>
#include "core/non_copyable.h"
#include "graphics/monitor.h"
#include "graphics/video_mode.h"

namespace Qor {
namespace Graphics {

class ErrorDialog;
class Window;

/** The connection to the X server: monitors and video modes through RandR,
the registry of windows and the event pump. */
class Display: public NonCopyable
{
public:
	struct Private;

	sigc::signal<void> signal_got_focus;
	sigc::signal<void> signal_lost_focus;

private:
	std::vector<Monitor> monitors;
	const Monitor *primary_monitor = nullptr;
	std::vector<VideoMode> modes;
	std::unique_ptr<Private> priv;
	std::unique_ptr<ErrorDialog> error_dialog;
	Window *focus_window = nullptr;

public:
	/** Connects to the named display, or the default one when the name is
	empty. */
	explicit Display(const std::string &name = std::string());
	~Display();

	const std::vector<Monitor> &get_monitors() const { return monitors; }
	const Monitor *get_primary_monitor() const { return primary_monitor; }
	const std::vector<VideoMode> &get_modes() const { return modes; }

	/** The desktop mode of the primary monitor. */
	const VideoMode &get_desktop_mode() const;
	const VideoMode *find_mode(const VideoMode &, float rate_tolerance) const;
	const VideoMode *find_mode(unsigned width, unsigned height) const;
	void set_mode(const VideoMode &, bool exclusive);
	void restore_mode();

	void add_window(Window &);
	void remove_window(Window &);

	/** Pumps every event and emits the focus signals. */
	void tick();
	/** Pumps the events pending at entry; false when there were none. */
	bool process_events();

	/** Throws the stored X error, if any.  Errors held back because a window
	of ours may have been destroyed from outside are dropped or stored first,
	as the events queued so far tell. */
	static void check_error();

	const Private &get_private() const { return *priv; }
	Private &get_private() { return *priv; }

private:
	void read_monitors();
};

} // namespace Graphics
} // namespace Qor

#endif
