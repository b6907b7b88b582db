#ifndef QOR_GL_BACKENDS_OPENGL_EXTENSION_H
#define QOR_GL_BACKENDS_OPENGL_EXTENSION_H

#include <set>
#include <stdexcept>
#include <string>
#include "gl/version.h"

namespace Qor {
namespace GL {

/** A feature that an operation needs is missing; the message is the
extension's name. */
class unsupported_extension: public std::runtime_error
{
public:
	explicit unsupported_extension(const std::string &name): std::runtime_error(name) { }
};

/**
One OpenGL extension or pseudo-extension.  Its init function decides the
support level at the first query and loads the unit's entry points; the
level is kept for the rest of the process.  Level 0 is unavailable, 1
available under the extension's own entry-point names, 2 under the core
names.
*/
class Extension
{
public:
	using InitFunc = int (*)();

private:
	const char *name;
	InitFunc init_func;
	mutable bool initialised;
	mutable int support_level;

public:
	constexpr Extension(const char *n, InitFunc i): name(n), init_func(i), initialised(false), support_level(0) { }

	const char *get_name() const { return name; }

	/** Runs the init function once; a throwing init is tried again at the
	next query. */
	int get_support_level() const
	{
		if(!initialised)
		{
			support_level = init_func();
			initialised = true;
		}
		return support_level;
	}

	explicit operator bool() const { return get_support_level()>0; }
};

/** Demands an extension: its construction throws unsupported_extension
when the extension is not supported.  Hold one as a function-local static. */
class RequiredExtension
{
public:
	explicit RequiredExtension(const Extension &);
};

/** Whether the current device's OpenGL version is at least core. */
bool check_version(const Version &core);

/** Whether QORGL_DISABLE_EXTENSIONS names the extension.  The variable is
read once, at the first call. */
bool is_disabled(const std::string &name);

/** Whether the name is not disabled and the driver lists it.  The driver's
list is read once, at the first call that reaches it. */
bool is_listed(const std::string &name);

/** The driver's extension names as read by is_listed (read if needed). */
const std::set<std::string> &get_listed_extensions();

using ProcAddress = void (*)();

/** An entry point's address through the GLX lookup; null when the driver
does not know the name. */
ProcAddress get_proc_address(const std::string &name);

/** Stores an entry point's address into a unit's slot. */
template<typename F>
inline void load_entry_point(F &slot, const char *name)
{
	slot = reinterpret_cast<F>(get_proc_address(name));
}

} // namespace GL
} // namespace Qor

#endif
