#ifndef QOR_CORE_ENVIRONMENT_H
#define QOR_CORE_ENVIRONMENT_H

#include <string>

namespace Qor {

/// The variable's value; empty when it is not set. The three calls share one process-wide lock.
std::string getenv(const std::string& name);

/// Sets or overwrites the variable.
void setenv(const std::string& name, const std::string& value);

void unsetenv(const std::string& name);

} // namespace Qor

#endif
