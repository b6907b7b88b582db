/*
 * Builds the message texts of type mismatches and failed system calls, so that what() is complete
 * once the exception is constructed.
 */
#include "core/exceptions.h"

#include <cerrno>
#include <climits>
#include <cstring>

namespace Qor {

namespace Internal {

std::string readable_type_name(const std::type_info& type)
{
	const char* name = type.name();
	// The '*' is not part of the mangled name, so it is skipped before demangling.
	if(*name=='*')
		++name;
	return Debug::demangle(name);
}

} // namespace Internal

type_mismatch::type_mismatch(const std::type_info& expected, const std::type_info& actual):
	std::runtime_error(format("expected: %s\nactual: %s",
		Internal::readable_type_name(expected), Internal::readable_type_name(actual)))
{ }

namespace {

std::string system_message(const std::string& function, int code)
{
	// errno is read first, before strerror_r or the string building can change it.
	int number = (code==-1 ? errno : code);
	char buffer[256];
	// The GNU variant returns the text, possibly in a static buffer instead of ours.
	const char* reason = strerror_r(number, buffer, sizeof(buffer));
	return function+": "+reason;
}

} // namespace

system_error::system_error(const std::string& function, int c):
	std::runtime_error(system_message(function, c)),
	code(c)
{ }

system_error::system_error(const std::string& function, const std::string& reason):
	std::runtime_error(function+": "+reason),
	code(INT_MIN)
{ }

} // namespace Qor
