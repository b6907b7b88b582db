#ifndef QOR_GL_ERROR_H
#define QOR_GL_ERROR_H

#include <stdexcept>
#include <string>
#include <typeinfo>
#include "core/demangle.h"
#include "core/format.h"

namespace Qor {
namespace GL {

/// A call that the object's current state forbids; the message names the class and method.
class invalid_operation: public std::logic_error
{
public:
	explicit invalid_operation(const std::string& what): std::logic_error(what) { }
};

/// Data that does not fit what the object has already fixed; the message names the class and method.
class incompatible_data: public std::logic_error
{
public:
	explicit incompatible_data(const std::string& what): std::logic_error(what) { }
};

/// A framebuffer that cannot be drawn into; the message says why.
class framebuffer_incomplete: public std::runtime_error
{
public:
	explicit framebuffer_incomplete(const std::string& what): std::runtime_error(what) { }
};

/// A state stack popped below its bottom; the message names the method.
class stack_underflow: public std::logic_error
{
public:
	explicit stack_underflow(const std::string& what): std::logic_error(what) { }
};

/// A uniform store already holds as many values as it can; the message is the new tag's text form.
class too_many_uniforms: public std::runtime_error
{
public:
	explicit too_many_uniforms(const std::string& what): std::runtime_error(what) { }
};

/// Program data that fills a named uniform block only in part; the message is the block's name.
class incomplete_uniform_block: public std::runtime_error
{
public:
	explicit incomplete_uniform_block(const std::string& what): std::runtime_error(what) { }
};

/// A managed resource that failed to load: "name: message", or "name: class: message" for a caught exception.
class resource_load_error: public std::runtime_error
{
public:
	resource_load_error(const std::string& name, const std::string& message):
		std::runtime_error(format("%s: %s", name, message))
	{ }
	resource_load_error(const std::string& name, const std::exception& exc):
		std::runtime_error(format("%s: %s: %s", name, Debug::demangle(typeid(exc).name()), exc.what()))
	{ }
};

} // namespace GL
} // namespace Qor

#endif
