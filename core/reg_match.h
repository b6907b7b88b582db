#ifndef QOR_CORE_REG_MATCH_H
#define QOR_CORE_REG_MATCH_H

#include <cstddef>
#include <string>
#include <vector>

namespace Qor {

/// The result of Regex::match: one Group per group of the expression, or none when nothing matched.
class RegMatch
{
public:
	struct Group
	{
		bool matched = false;
		std::size_t begin = 0;
		std::size_t end = 0;
		std::size_t length = 0;
		std::string str;
	};

private:
	std::vector<Group> groups;

public:
	/// The empty result.
	RegMatch() = default;

	/// A result from capture records; length and str are filled in for the matched groups.
	RegMatch(const std::string& subject, std::vector<Group> records);

	explicit operator bool() const { return !groups.empty(); }

	/// Group number i; std::out_of_range "RegMatch::group" beyond the last one.
	const Group& group(unsigned i) const;
};

} // namespace Qor

#endif
