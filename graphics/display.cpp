/*
 * Connects to the X server, switches video modes through RandR, passes events to the registered
 * windows and turns X errors into exceptions. Xlib reports errors through callbacks that must not
 * throw, so the handler only stores a message or holds it back, and check_error throws it later
 * from ordinary code. An error is held when its drawable belongs to a registered window that may
 * have been destroyed from outside; a DestroyNotify in the queue then decides whether it is
 * dropped. The error state and the list of live displays are shared by the whole process. Monitors
 * and modes are read once, in the constructor.
 */
#include "graphics/display.h"
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <X11/Xatom.h>
#include "core/format.h"
#include "core/io/console.h"
#include "graphics/detail/display_private.h"
#include "graphics/detail/window_private.h"
#include "graphics/error_dialog.h"
#include "graphics/monitor_layout.h"
#include "graphics/window.h"

namespace Qor {
namespace Graphics {

namespace {

// One error state for the process: the X library calls the handler without a context.
std::string x_error_message;
// While this is set, x_error_message keeps the first error; later ones are only written to the
// console until take_error clears it.
bool x_error_stored = false;
// A failure inside the handler itself, rethrown by the next check after the X call.
std::exception_ptr x_handler_failure;
// The displays alive, linked through their private parts; a plain pointer, which no exit-time
// destructor touches.
Display::Private *first_live_display = nullptr;

// GLX's error numbers for drawables, counted from its first error code.
enum GLXDrawableError
{
	GLX_BAD_DRAWABLE = 2,
	GLX_BAD_CURRENT_WINDOW = 5,
	GLX_BAD_CURRENT_DRAWABLE = 11,
	GLX_BAD_WINDOW = 12
};

// Ending the run this way is a failure of the run, as an uncaught exception is.
const int lost_display_status = 124;

// Called from the X library's error handler: nothing may unwind through it.
void write_error(const std::string &text) noexcept
{
	try
	{
		IO::Console::instance(2).write(text.data(), text.size());
	}
	catch(...)
	{ }
}

// With a resource id of 0x2a00003 the text ends in "[02A00003]", the id padded to eight hex
// digits.
std::string x_error_text(::Display *display, const XErrorEvent *event)
{
	char error_text[128];
	XGetErrorText(display, event->error_code, error_text, sizeof(error_text));

	// The number as text is both the key and the fallback, so a request without an entry in the
	// error database appears by its number.
	char request_code[16];
	std::snprintf(request_code, sizeof(request_code), "%d", event->request_code);
	char request_name[128];
	XGetErrorDatabaseText(display, "XRequest", request_code, request_code, request_name, sizeof(request_name));

	return format("Request %s failed with %s [%08X]", request_name, error_text,
		static_cast<unsigned>(event->resourceid));
}

void report_x_error(const std::string &message)
{
	if(!x_error_stored)
	{
		write_error(format("%s\n", message));
		x_error_message = message;
		x_error_stored = true;
	}
	else
		write_error(format("Discarding error: %s\n", message));
}

// An error has three ways to go: dropped when its drawable is already marked gone, held when the
// drawable is registered but not marked, reported in all other cases. Errors on a connection that
// no live Display owns are reported.
void record_x_error(::Display *display, const XErrorEvent *event)
{
	// A window destroyed from outside fails the requests made on it and its drawables until the
	// program has closed it down: those are no errors of the program.
	Display::Private *owner = Display::Private::find(display);
	bool gone_window_error = (owner && owner->is_gone_window_error(*event));
	if(gone_window_error && owner->gone.count(event->resourceid))
		return;

	std::string message = x_error_text(display, event);
	if(gone_window_error && owner->drawables.count(event->resourceid))
		owner->held_errors.emplace_back(event->resourceid, message);
	else
		report_x_error(message);
}

// Xlib's C frames are below: nothing may unwind through them.
int x_error_handler(::Display *display, XErrorEvent *event) noexcept
{
	try
	{
		record_x_error(display, event);
	}
	catch(...)
	{
		// Only the first failure is kept; a later one must not replace the one that the next check
		// will rethrow.
		if(!x_handler_failure)
			x_handler_failure = std::current_exception();
	}
	return 0;
}

/* The X library exits if this returns.  Ends the process here, without the exit-time
destructors: they would tear the application down from inside the X call that failed, making
requests on the lost connection. */
int x_io_error_handler(::Display *display) noexcept
{
	try
	{
		write_error(format("Lost the connection to the X display \"%s\"\n", DisplayString(display)));
	}
	catch(...)
	{ }
	std::_Exit(lost_display_status);
}

// Looks at the queue without taking anything: the events still reach their windows in order.
Bool note_destroyed_window(::Display *, XEvent *event, XPointer arg) noexcept
{
	if(event->type==DestroyNotify)
	{
		try
		{
			reinterpret_cast<Display::Private *>(arg)->window_destroyed(event->xdestroywindow.window);
		}
		catch(...)
		{ }
	}
	// False for each event makes XCheckIfEvent walk the whole queue and remove nothing.
	return False;
}

// RandR counts rotation counterclockwise, so 90 degrees is a turn to the left and 270 one to the
// right.
VideoRotation rotation_from_randr(Rotation r)
{
	switch(r)
	{
	case RR_Rotate_90: return ROTATE_LEFT;
	case RR_Rotate_180: return ROTATE_INVERTED;
	case RR_Rotate_270: return ROTATE_RIGHT;
	default: return ROTATE_NORMAL;
	}
}

// The inverse of rotation_from_randr. ROTATE_ANY would end up as RR_Rotate_0, so set_mode replaces
// it before calling this.
Rotation rotation_to_randr(VideoRotation r)
{
	switch(r)
	{
	case ROTATE_RIGHT: return RR_Rotate_270;
	case ROTATE_LEFT: return RR_Rotate_90;
	case ROTATE_INVERTED: return RR_Rotate_180;
	default: return RR_Rotate_0;
	}
}

// Returns an empty name when the property is absent or has another type, and the caller then keeps
// the output's own name.
std::string read_edid_name(::Display *display, RROutput output, Atom edid_atom)
{
	Atom type = None;
	int format = 0;
	unsigned long n_items = 0;
	unsigned long bytes_after = 0;
	unsigned char *data = nullptr;
	// The length counts units of four bytes: 32 of them are 128 bytes, one EDID block.
	XRRGetOutputProperty(display, output, edid_atom, 0, 32, False, False, XA_INTEGER,
		&type, &format, &n_items, &bytes_after, &data);

	std::string name;
	// Format 8 means that n_items counts bytes, which is the length the parser is given.
	if(data && type==XA_INTEGER && format==8)
		name = edid_monitor_name(data, n_items);
	if(data)
		XFree(data);
	return name;
}

} // namespace


unsupported_video_mode::unsupported_video_mode(const VideoMode &mode):
	runtime_error(format("%dx%d", mode.width, mode.height))
{ }


// Hands over the stored error and clears it, so each is delivered once. A failure of the handler
// itself comes first and is thrown instead of returned; a stored X error then waits for the next
// call.
bool Display::Private::take_error(std::string &message)
{
	if(x_handler_failure)
	{
		std::exception_ptr failure = x_handler_failure;
		x_handler_failure = nullptr;
		std::rethrow_exception(failure);
	}
	if(!x_error_stored)
		return false;
	x_error_stored = false;
	message = x_error_message;
	return true;
}


// Walks the list of live displays, since the X callback is given only the raw connection. Null
// means that no Display owns it.
Display::Private *Display::Private::find(::Display *display)
{
	for(Private *p=first_live_display; p; p=p->next_live)
		if(p->display==display)
			return p;
	return nullptr;
}

void Display::Private::add_drawable(XID drawable, ::Window window)
{
	drawables[drawable] = window;
	// The server may hand out the id of a destroyed window again.
	gone.erase(drawable);
}

// Marks each drawable registered for the window. For one with a GLX 1.3 context these are three
// ids: the window itself, the child window and the GLX window.
void Display::Private::window_destroyed(::Window window)
{
	// One that we destroyed ourselves has left the registry by then.
	if(!windows.count(window))
		return;
	for(const auto &d: drawables)
		if(d.second==window)
			gone.insert(d.first);
}

bool Display::Private::is_gone_window_error(const XErrorEvent &event) const
{
	if(event.error_code==BadDrawable || event.error_code==BadWindow)
		return true;
	// GLX codes are relative to a base that is known only once a GLContext has stored it; while it
	// is negative, only the core codes count.
	if(glx_error_base<0)
		return false;
	// With a base of 150, error 152 gives 2, which is GLX_BAD_DRAWABLE.
	int glx_code = event.error_code-glx_error_base;
	return glx_code==GLX_BAD_DRAWABLE || glx_code==GLX_BAD_CURRENT_WINDOW || glx_code==GLX_BAD_CURRENT_DRAWABLE ||
		glx_code==GLX_BAD_WINDOW;
}

// Decides about errors that came in before the program had seen the matching DestroyNotify. The
// queue is scanned first, so a destruction already waiting there marks its drawables gone before
// the errors are judged.
void Display::Private::settle_held_errors()
{
	if(held_errors.empty())
		return;
	XEvent event;
	XCheckIfEvent(display, &event, note_destroyed_window, reinterpret_cast<XPointer>(this));
	std::vector<std::pair<XID, std::string>> held;
	// Emptying the member first means that each held error is judged once, even if reporting one
	// of them throws.
	held.swap(held_errors);
	for(const auto &e: held)
		if(!gone.count(e.first))
			report_x_error(e.second);
}


Display::Display(const std::string &name):
	priv(std::make_unique<Private>())
{
	// A null name makes Xlib use the DISPLAY environment variable.
	priv->display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
	if(!priv->display)
		throw std::runtime_error("XOpenDisplay");

	// Both handlers apply to the whole process, not to this connection, which is why they look up
	// the owning display themselves.
	XSetErrorHandler(x_error_handler);
	XSetIOErrorHandler(x_io_error_handler);
	priv->root_window = DefaultRootWindow(priv->display);
	// Linked before the monitors are read, so that an error from those requests already finds its
	// owner.
	priv->next_live = first_live_display;
	first_live_display = priv.get();

	error_dialog.reset();
	error_dialog = std::make_unique<ErrorDialog>(*this);

	read_monitors();
}

Display::~Display()
{
	// The errors still held get their answer before the connection goes.
	XSync(priv->display, False);
	priv->settle_held_errors();
	XCloseDisplay(priv->display);
	// Unlinked only after XCloseDisplay, because errors arriving during the close still look for
	// their owner in this list.
	for(Private **p=&first_live_display; *p; p=&(*p)->next_live)
		if(*p==priv.get())
		{
			*p = priv->next_live;
			break;
		}
	error_dialog.reset();
}

// Leaves the monitor and mode lists empty when RandR is missing or too old, so that find_mode has
// nothing to search and set_mode refuses.
void Display::read_monitors()
{
	::Display *display = priv->display;
	int event_base = 0;
	int error_base = 0;
	if(!XRRQueryExtension(display, &event_base, &error_base))
		return;
	int major = 0;
	int minor = 0;
	XRRQueryVersion(display, &major, &minor);
	// Versions 1.0 and 1.1 are turned away, 1.2 and later pass.
	if(major<1 || (major==1 && minor<2))
		return;

	XRRScreenResources *res = XRRGetScreenResources(display, priv->root_window);
	if(!res)
		return;
	RROutput randr_primary = XRRGetOutputPrimary(display, priv->root_window);
	// True asks only for an existing atom; None then means that no EDID can be read and the output
	// names stay.
	Atom edid_atom = XInternAtom(display, "EDID", True);

	// Outputs list their modes by id only, so the details are looked up here. The pointers lead
	// into res and are valid until it is freed.
	std::map<RRMode, const XRRModeInfo *> mode_infos;
	for(int i=0; i<res->nmode; ++i)
		mode_infos[res->modes[i].id] = &res->modes[i];

	std::vector<OutputReport> outputs;
	int primary_output = -1;
	for(int i=0; i<res->noutput; ++i)
	{
		XRROutputInfo *output = XRRGetOutputInfo(display, res, res->outputs[i]);
		if(!output)
			continue;
		XRRCrtcInfo *crtc = (output->crtc ? XRRGetCrtcInfo(display, res, output->crtc) : nullptr);

		OutputReport report;
		report.name.assign(output->name, output->nameLen);
		// Pushed for the same outputs as the reports below, skipped ones being in neither list.
		// set_mode later finds the RandR id in it through monitor.index.
		priv->outputs.push_back(res->outputs[i]);
		if(edid_atom)
		{
			std::string edid_name = read_edid_name(display, res->outputs[i], edid_atom);
			if(!edid_name.empty())
				report.name = edid_name;
		}
		if(crtc)
		{
			report.has_crtc = true;
			report.crtc_mode = crtc->mode;
			report.rotation = rotation_from_randr(crtc->rotation);
			report.x = crtc->x;
			report.y = crtc->y;
		}
		// The report is not in the list yet, so the current size is the index it will get.
		if(res->outputs[i]==randr_primary)
			primary_output = outputs.size();

		for(int j=0; j<output->nmode; ++j)
		{
			auto k = mode_infos.find(output->modes[j]);
			if(k==mode_infos.end())
				continue;
			const XRRModeInfo &info = *k->second;
			ModeReport mode;
			mode.id = info.id;
			mode.width = info.width;
			mode.height = info.height;
			mode.rate = refresh_rate(info.dotClock, info.hTotal, info.vTotal);
			report.modes.push_back(mode);
		}
		outputs.push_back(report);

		if(crtc)
			XRRFreeCrtcInfo(crtc);
		XRRFreeOutputInfo(output);
	}
	XRRFreeScreenResources(res);

	MonitorLayout layout;
	build_monitor_layout(outputs, primary_output, layout);
	// Moving a vector keeps its elements in place, so the pointers between monitors and modes and
	// the primary pointer stay valid. Copying would leave them aimed at the layout's own elements.
	monitors = std::move(layout.monitors);
	modes = std::move(layout.modes);
	primary_monitor = layout.primary;
	// In step with modes: set_mode takes the RandR mode id at mode->index.
	priv->modes.assign(layout.mode_ids.begin(), layout.mode_ids.end());
}

// Throws when there is no primary monitor or it was without a mode at startup, as happens when
// RandR is not available.
const VideoMode &Display::get_desktop_mode() const
{
	if(!primary_monitor || !primary_monitor->desktop_settings.mode)
		throw std::logic_error("no desktop mode");
	return *primary_monitor->desktop_settings.mode;
}

const VideoMode *Display::find_mode(const VideoMode &mode, float rate_tolerance) const
{
	return find_video_mode(modes, mode, rate_tolerance);
}

const VideoMode *Display::find_mode(unsigned width, unsigned height) const
{
	return find_mode(VideoMode(width, height), 0.5f);
}

// Finds everything the switch needs before recording or requesting anything, so an
// unsupported_video_mode leaves the settings and the screen as they were. An X error from the
// final request shows up only at a later check_error.
void Display::set_mode(const VideoMode &requested, bool exclusive)
{
	const VideoMode *mode = find_mode(requested, 0.5f);
	if(!mode)
		throw unsupported_video_mode(requested);

	// Only the display's own monitors are mutable here; modes point at them as const.
	Monitor &monitor = monitors[mode->monitor-monitors.data()];
	VideoRotation rotation = requested.rotation;
	if(rotation==ROTATE_ANY)
		rotation = monitor.desktop_settings.rotation;

	::Display *display = priv->display;
	XRRScreenResources *res = XRRGetScreenResources(display, priv->root_window);
	if(!res)
		throw unsupported_video_mode(requested);
	RROutput output_id = priv->outputs[monitor.index];
	XRROutputInfo *output = XRRGetOutputInfo(display, res, output_id);
	if(!output)
	{
		XRRFreeScreenResources(res);
		throw unsupported_video_mode(requested);
	}

	// An output in use keeps its CRTC. One that is switched off gets the first CRTC that drives no
	// output, and without such a CRTC the mode is refused.
	RRCrtc crtc = output->crtc;
	for(int i=0; (!crtc && i<res->ncrtc); ++i)
	{
		XRRCrtcInfo *info = XRRGetCrtcInfo(display, res, res->crtcs[i]);
		if(info && !info->noutput)
			crtc = res->crtcs[i];
		if(info)
			XRRFreeCrtcInfo(info);
	}
	if(!crtc)
	{
		XRRFreeOutputInfo(output);
		XRRFreeScreenResources(res);
		throw unsupported_video_mode(requested);
	}

	monitor.current_settings.mode = mode;
	monitor.current_settings.rotation = rotation;
	// In exclusive mode the monitor moves to the origin and the others are switched off before its
	// new mode is set.
	if(exclusive)
	{
		monitor.current_settings.x = 0;
		monitor.current_settings.y = 0;
		for(Monitor &other: monitors)
		{
			if(&other==&monitor)
				continue;
			// Asked for again per monitor, because the CRTC driving an output may have changed
			// since startup.
			XRROutputInfo *other_output = XRRGetOutputInfo(display, res, priv->outputs[other.index]);
			if(other_output && other_output->crtc)
				XRRSetCrtcConfig(display, res, other_output->crtc, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
			if(other_output)
				XRRFreeOutputInfo(other_output);
			// Default settings have no mode, which records the monitor as off.
			other.current_settings = Monitor::Settings();
		}
	}
	else
	{
		// Without exclusive the monitor returns to its desktop position; restore_mode relies on
		// this to put each one back in place.
		monitor.current_settings.x = monitor.desktop_settings.x;
		monitor.current_settings.y = monitor.desktop_settings.y;
	}

	XRRSetCrtcConfig(display, res, crtc, CurrentTime, monitor.current_settings.x, monitor.current_settings.y,
		priv->modes[mode->index], rotation_to_randr(rotation), &output_id, 1);

	XRRFreeOutputInfo(output);
	XRRFreeScreenResources(res);
}

// Monitors without a mode at startup are skipped and not switched off.
void Display::restore_mode()
{
	for(const Monitor &m: monitors)
		if(m.desktop_settings.mode)
			set_mode(*m.desktop_settings.mode, false);
}

// The window is entered as a drawable of its own, so errors on it get the same treatment as those
// on its GL drawables.
void Display::add_window(Window &window)
{
	priv->windows[window.get_private().window] = &window;
	priv->add_drawable(window.get_private().window, window.get_private().window);
	window.signal_got_focus.connect([this, &window]{ focus_window = &window; });
	window.signal_lost_focus.connect([this]{ focus_window = nullptr; });
}

// Takes the window out of event delivery. Its drawables keep their marks, so late errors on a
// window destroyed from outside are still dropped.
void Display::remove_window(Window &window)
{
	priv->windows.erase(window.get_private().window);
	if(focus_window==&window)
		focus_window = nullptr;
}

void Display::tick()
{
	check_error();

	// Focus is compared before and after the whole queue is handled, so a move from one window of
	// the program to another within a tick emits no signal.
	Window *old_focus = focus_window;
	while(process_events()) ;

	if(old_focus && !focus_window)
		signal_lost_focus.emit();
	else if(!old_focus && focus_window)
		signal_got_focus.emit();
}

bool Display::process_events()
{
	::Display *display = priv->display;
	// The count is fixed here; events that arrive while these are handled wait for the next call.
	int pending = XPending(display);
	if(!pending)
		return false;

	for(; pending>0; --pending)
	{
		XEvent event;
		XNextEvent(display, &event);
		// Before the check: the errors held for the window are settled by this event.
		if(event.type==DestroyNotify)
			priv->window_destroyed(event.xdestroywindow.window);
		check_error();

		// Looked up anew for each event, since a handler may have removed the window in the
		// meantime. Events of unknown windows are dropped.
		auto i = priv->windows.find(event.xany.window);
		if(i==priv->windows.end())
			continue;
		Window &window = *i->second;

		// Autorepeat arrives as a release followed by a press with the same time and key. When the
		// window does not want it, both are swallowed. The test for more than one pending event
		// keeps XPeekEvent from blocking on an empty queue.
		if(event.type==KeyRelease && !window.get_keyboard_autorepeat() && pending>1)
		{
			XEvent next;
			XPeekEvent(display, &next);
			if(next.type==KeyPress && next.xkey.window==event.xkey.window &&
				next.xkey.time==event.xkey.time && next.xkey.keycode==event.xkey.keycode)
			{
				XNextEvent(display, &next);
				// The press was taken too: with 3 pending at the release, this and the loop step
				// leave 1.
				--pending;
				continue;
			}
		}

		window.handle_event(event);
	}

	return true;
}

void Display::check_error()
{
	// The stored error is shared by the process, so the held errors of each live display are
	// settled before it is read.
	for(Private *p=first_live_display; p; p=p->next_live)
		p->settle_held_errors();
	std::string message;
	if(Private::take_error(message))
		throw std::runtime_error(message);
}

} // namespace Graphics
} // namespace Qor
