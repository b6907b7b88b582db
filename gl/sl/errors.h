#ifndef QOR_GL_SL_ERRORS_H
#define QOR_GL_SL_ERRORS_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include "core/format.h"

namespace Qor {
namespace GL {
namespace SL {

/** A position in source text: the source's name as messages show it, and a
line counted from 1. */
struct Location
{
	std::string name;
	int line = 1;
};

/** One message of an analysis pass about a node of a stage. */
struct Diagnostic
{
	enum Severity: std::uint32_t
	{
		INFO = 0,
		WARN = 1,
		ERR = 2
	};

	Severity severity = INFO;
	int source = 0;
	int line = 0;
	int provoking_source = 0;
	int provoking_line = 0;
	std::string message;

	Diagnostic() = default;
	/** The node the message is about also provoked it. */
	Diagnostic(Severity, int source, int line, const std::string& message);

	/** Negative sources first (ascending), then the others by descending
	index; the provoking line decides within one source. */
	bool operator<(const Diagnostic&) const;
};

/** Source text that cannot be read; the message starts with the position. */
class invalid_shader_source: public std::runtime_error
{
public:
	invalid_shader_source(const Location&, const std::string& message);
	/** A finished text, such as several messages joined. */
	explicit invalid_shader_source(const std::string& text);

	template<typename A>
	invalid_shader_source(const Location& loc, const std::string& format_text, const A& arg):
		invalid_shader_source(loc, format(format_text, arg))
	{ }

	virtual ~invalid_shader_source() = default;
};

/** Characters the tokenizer cannot read. */
class syntax_error: public invalid_shader_source
{
public:
	syntax_error(const Location&, const std::string& token, const std::string& message);
	virtual ~syntax_error() = default;
};

/** A token other than the one the grammar needs here. */
class parse_error: public invalid_shader_source
{
public:
	parse_error(const Location&, const std::string& token, const std::string& expected);
	virtual ~parse_error() = default;
};

/** An inconsistency inside the compiler, never a fault of the source. */
class internal_error: public std::logic_error
{
public:
	explicit internal_error(const std::string& message);
	virtual ~internal_error() = default;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
