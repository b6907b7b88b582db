/*
 * Wraps the C++ ABI demangler behind a std::string interface.
 */
#include "core/demangle.h"

#include <cstdlib>
#include <cxxabi.h>

namespace Qor {
namespace Debug {

std::string demangle(const std::string& name)
{
	int status = 0;
	char* result = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
	if(!result)
		return name;
	std::string readable = (status==0 ? std::string(result) : name);
	// __cxa_demangle allocates its result with malloc, so free must release it.
	std::free(result);
	return readable;
}

} // namespace Debug
} // namespace Qor
