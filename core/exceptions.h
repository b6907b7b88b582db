#ifndef QOR_CORE_EXCEPTIONS_H
#define QOR_CORE_EXCEPTIONS_H

#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include "core/demangle.h"
#include "core/lexical_cast.h"
#include "core/string_utils.h"

namespace Qor {

/// An operation that the object's current state forbids.
class invalid_state: public std::logic_error
{
public:
	explicit invalid_state(const std::string& what): std::logic_error(what) { }
};

/// A once-only operation called again; the message names the class and method.
class already_called: public invalid_state
{
public:
	explicit already_called(const std::string& what): invalid_state(what) { }
};

/// An operation this class does not support; the message names the class and method.
class unsupported: public std::logic_error
{
public:
	explicit unsupported(const std::string& what): std::logic_error(what) { }
};

/** A malformed C escape met by c_unescape_located: the escape as written and the offset of
its backslash, for messages that quote the input.  Its own text is "c_unescape". */
class bad_escape: public std::invalid_argument
{
private:
	std::string escape;
	std::size_t position;

public:
	bad_escape(const std::string& e, std::size_t pos): std::invalid_argument("c_unescape"), escape(e), position(pos) { }

	const std::string& get_escape() const { return escape; }
	std::size_t get_position() const { return position; }
};

class internal_error: public std::logic_error
{
public:
	explicit internal_error(const std::string& what): std::logic_error(what) { }
};

/// A stored or loaded value is not of the requested type.
class type_mismatch: public std::runtime_error
{
public:
	type_mismatch(const std::type_info& expected, const std::type_info& actual);
};

namespace Internal {

/// Run-time name of a type, demangled, without the leading '*' some names carry.
std::string readable_type_name(const std::type_info& type);

template<typename K>
std::string key_text(const K& key)
{
	try
	{
		return lexical_cast<std::string>(key);
	}
	catch(const lexical_error&)
	{
		return "<cannot display value>";
	}
}

} // namespace Internal

/// A missing key: a string key c-escaped in quotes, another key as its type and value.
class key_error: public std::runtime_error
{
public:
	template<typename K>
	explicit key_error(const K& key):
		std::runtime_error(make_message(key))
	{ }

	/// The key as above, then ": " and why it is missing.
	template<typename K>
	key_error(const K& key, const std::string& reason):
		std::runtime_error(make_message(key)+": "+reason)
	{ }

private:
	template<typename K>
	static std::string make_message(const K& key)
	{
		if constexpr(std::is_convertible_v<const K&, std::string>)
			return format("\"%s\"", c_escape(shorten_word(Internal::key_text(key)), true));
		else
			return format("%s(%s)", Internal::readable_type_name(typeid(K)), Internal::key_text(key));
	}
};

/// An error of the command line or of the program's arguments, with the help text beside it.
class usage_error: public std::runtime_error
{
private:
	std::string help;

public:
	explicit usage_error(const std::string& what, const std::string& help_text = std::string()):
		std::runtime_error(what),
		help(help_text)
	{ }

	const std::string& get_help() const { return help; }
};

/// A failed system call: its name, ": " and the reason.
class system_error: public std::runtime_error
{
private:
	int code;

public:
	/// The reason is the text of code, or of the current errno when code is -1.
	system_error(const std::string& function, int code);
	/// No error number: the code is the smallest int.
	system_error(const std::string& function, const std::string& reason);

	int get_error_code() const { return code; }
};

} // namespace Qor

#endif
