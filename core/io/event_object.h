#ifndef QOR_CORE_IO_EVENT_OBJECT_H
#define QOR_CORE_IO_EVENT_OBJECT_H

#include "core/io/base.h"

namespace Qor {
namespace IO {

/// A stream that an event loop can watch. Event bits: 1 input available, 16 end of stream.
class EventObject: public Base
{
public:
	sigc::signal<void> signal_data_available;
	sigc::signal<void, int> signal_events_changed;

private:
	int events = 0;

protected:
	EventObject() = default;

public:
	void set_events(int mask);
	int get_events() const { return events; }

	/// Delivers the events that an event loop saw.
	void event(int ev);

	virtual const Handle& get_event_handle() = 0;

protected:
	virtual void on_event(int) { }
};

} // namespace IO
} // namespace Qor

#endif
