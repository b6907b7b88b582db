/*
 * Links live reporters into a stack through one global pointer: each constructor pushes itself,
 * the destructor restores its predecessor.
 */
#include "core/error_reporter.h"

namespace Qor {
namespace Debug {

namespace {

ErrorReporter* current = nullptr;

} // namespace

ErrorReporter::ErrorReporter():
	previous(current)
{
	current = this;
}

ErrorReporter::~ErrorReporter()
{
	current = previous;
}

ErrorReporter* ErrorReporter::get_current()
{
	return current;
}

} // namespace Debug
} // namespace Qor
