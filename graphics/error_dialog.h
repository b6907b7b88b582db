#ifndef QOR_GRAPHICS_ERROR_DIALOG_H
#define QOR_GRAPHICS_ERROR_DIALOG_H

#include <exception>
#include "core/non_copyable.h"

namespace Qor {
namespace Graphics {

class Display;

/** The display's reporter of uncaught exceptions.  X11 has no dialog to
show, so it leaves the report to the application frame. */
class ErrorDialog: public NonCopyable
{
private:
	Display *display;

public:
	explicit ErrorDialog(Display &d): display(&d) { }
	virtual ~ErrorDialog() = default;

	Display &get_display() const { return *display; }
	virtual bool report_uncaught_exception(const std::exception &) { return false; }
};

} // namespace Graphics
} // namespace Qor

#endif
