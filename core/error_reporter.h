#ifndef QOR_CORE_ERROR_REPORTER_H
#define QOR_CORE_ERROR_REPORTER_H

#include <exception>
#include "core/non_copyable.h"

namespace Qor {
namespace Debug {

/// Takes over the report of an uncaught exception while it exists; reporters nest in stack order.
class ErrorReporter: private NonCopyable
{
private:
	ErrorReporter* previous;

protected:
	ErrorReporter();

public:
	virtual ~ErrorReporter();

	/// True when the exception was dealt with and nothing is to be printed.
	virtual bool report_uncaught_exception(const std::exception& e) = 0;

	static ErrorReporter* get_current();
};

} // namespace Debug
} // namespace Qor

#endif
