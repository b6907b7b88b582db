/*
 * Announces a changed event mask and turns delivered event bits into signals before calling
 * on_event.
 */
#include "core/io/event_object.h"

namespace Qor {
namespace IO {

void EventObject::set_events(int mask)
{
	events = mask;
	signal_events_changed.emit(mask);
}

void EventObject::event(int ev)
{
	if(ev&1)
		signal_data_available.emit();
	if(ev&16)
		signal_end_of_file.emit();
	on_event(ev);
}

} // namespace IO
} // namespace Qor
