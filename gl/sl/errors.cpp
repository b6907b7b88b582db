/*
 * Composes the messages of the compiler's exceptions and gives diagnostics their order. Syntax and
 * parse errors word their text around the quoted token and hand it to their base's located
 * constructor, which puts the source name and line in front, as in "main:12: ".
 */
#include "gl/sl/errors.h"
#include "core/string_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

// Tokens may hold any byte of the input; messages must stay whole, printable lines.
std::string quote(const std::string& token)
{
	return "'"+escape_unprintable(token)+"'";
}

} // namespace

Diagnostic::Diagnostic(Severity s, int src, int ln, const std::string& msg):
	severity(s),
	source(src),
	line(ln),
	provoking_source(src),
	provoking_line(ln),
	message(msg)
{ }

bool Diagnostic::operator<(const Diagnostic& other) const
{
	// Lines compare as unsigned, so a negative line sorts after the non-negative ones of its
	// source.
	if(provoking_source==other.provoking_source)
		return static_cast<std::uint32_t>(provoking_line)<static_cast<std::uint32_t>(other.provoking_line);
	// For sources -1, 0, 2 and 3 the order comes out as -1, 3, 2, 0.
	if(provoking_source<0)
		return provoking_source<other.provoking_source;
	// Parsed sources by descending index, generated code (0) last.
	return other.provoking_source>=0 && other.provoking_source<provoking_source;
}


invalid_shader_source::invalid_shader_source(const Location& loc, const std::string& message):
	std::runtime_error(format("%s:%d: %s", loc.name, loc.line, message))
{ }

invalid_shader_source::invalid_shader_source(const std::string& text):
	std::runtime_error(text)
{ }


syntax_error::syntax_error(const Location& loc, const std::string& token, const std::string& message):
	invalid_shader_source(loc, format("Syntax error near %s: %s", quote(token), message))
{ }


// An empty token stands for the end of the input and is not quoted.
parse_error::parse_error(const Location& loc, const std::string& token, const std::string& expected):
	invalid_shader_source(loc, format("Parse error %s: expected %s", token.empty() ? std::string("at end of input") : "at "+quote(token), expected))
{ }


internal_error::internal_error(const std::string& message):
	std::logic_error(message)
{ }

} // namespace SL
} // namespace GL
} // namespace Qor
