#ifndef QOR_TESTS_GL_SCOPED_ENV_H
#define QOR_TESTS_GL_SCOPED_ENV_H

#include <cstdlib>
#include <string>
#include "core/environment.h"

namespace QorTest {

/** Sets an environment variable and puts the old state back afterwards. */
class ScopedEnv
{
	std::string name;
	bool was_set;
	std::string old_value;

public:
	ScopedEnv(const std::string &n, const std::string &value):
		name(n), was_set(std::getenv(n.c_str())), old_value(Qor::getenv(n))
	{ Qor::setenv(name, value); }
	~ScopedEnv()
	{
		if(was_set)
			Qor::setenv(name, old_value);
		else
			Qor::unsetenv(name);
	}
	ScopedEnv(const ScopedEnv &) = delete;
	ScopedEnv &operator=(const ScopedEnv &) = delete;
};

} // namespace QorTest

#endif
