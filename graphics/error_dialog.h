#ifndef QOR_GRAPHICS_ERROR_DIALOG_H
#define QOR_GRAPHICS_ERROR_DIALOG_H

#include <exception>
#include "core/error_reporter.h"

namespace Qor {
namespace Graphics {

class Display;

/** The display's reporter of uncaught exceptions.  X11 has no dialog to
show, so it leaves the report to the application frame. */
class ErrorDialog: public Debug::ErrorReporter
{
private:
	Display *display;

public:
	explicit ErrorDialog(Display &d): display(&d) { }
	~ErrorDialog() override = default;

	Display &get_display() const { return *display; }
	bool report_uncaught_exception(const std::exception &) override { return false; }
};

} // namespace Graphics
} // namespace Qor

#endif
