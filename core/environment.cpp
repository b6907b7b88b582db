/*
 * Guards the C library's environment functions with one mutex, created on first use.
 */
#include "core/environment.h"
#include <cstdlib>
#include "core/mutex.h"

namespace Qor {

namespace {

Mutex& env_mutex()
{
	static Mutex mutex;
	return mutex;
}

} // namespace

std::string getenv(const std::string& name)
{
	MutexLock lock(env_mutex());
	const char* value = std::getenv(name.c_str());
	// The string is built before the lock is released, as a later setenv may invalidate value.
	return value ? value : std::string();
}

void setenv(const std::string& name, const std::string& value)
{
	MutexLock lock(env_mutex());
	::setenv(name.c_str(), value.c_str(), 1);
}

void unsetenv(const std::string& name)
{
	MutexLock lock(env_mutex());
	::unsetenv(name.c_str());
}

} // namespace Qor
