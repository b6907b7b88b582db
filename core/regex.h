#ifndef QOR_CORE_REGEX_H
#define QOR_CORE_REGEX_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include "core/reg_match.h"

namespace Qor {

/// A syntax error in a pattern: the reason, an excerpt of the pattern and a marker under the offending byte.
class bad_regex: public std::logic_error
{
public:
	bad_regex(const std::string& reason, const std::string& pattern, std::size_t offset);
};

/**
A regular expression over bytes, compiled once into a small bytecode program.  Matching finds the
leftmost match, the longest of those, and settles the captures group by group; see match.
*/
class Regex
{
private:
	std::string code;
	std::uint32_t n_groups = 0;

public:
	/// Compiles pattern; bad_regex on a syntax error or a pattern too large to encode.
	explicit Regex(const std::string& pattern);

	/// Searches subject; the result is empty when nothing matched (always for an empty subject).
	RegMatch match(const std::string& subject) const;

	/// A readable listing of the program, one instruction a line.
	std::string dump() const;
};

} // namespace Qor

#endif
