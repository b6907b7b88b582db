/*
 * Keeps source names in one contiguous vector whose first element belongs to base_index, and uses
 * them to rewrite driver logs. set_name() and merge_from() widen the range at either end, filling
 * gaps with empty names, and translate_errors() looks names up through get_name().
 */
#include "gl/sl/source_map.h"
#include "core/format.h"
#include "core/lexical_cast.h"
#include "core/regex.h"
#include "core/string_utils.h"

namespace Qor {
namespace GL {
namespace SL {

const std::string& SourceMap::get_name(unsigned index) const
{
	static const std::string empty;
	// An index below the base wraps to a huge number and fails the same test as one past the end:
	// 2-5 is 4294967293.
	unsigned i = index-base_index;
	return i<names.size() ? names[i] : empty;
}

void SourceMap::set_name(unsigned index, const std::string& name)
{
	if(names.empty())
	{
		base_index = index;
		names.push_back(name);
		return;
	}
	if(index<base_index)
	{
		// With base 5 and index 3, two empty names go in front, so the old ones keep their
		// indices.
		names.insert(names.begin(), base_index-index, std::string());
		base_index = index;
	}
	unsigned i = index-base_index;
	if(i>=names.size())
		names.resize(i+1);
	names[i] = name;
}

void SourceMap::merge_from(const SourceMap& other)
{
	if(other.base_index<base_index)
	{
		names.insert(names.begin(), base_index-other.base_index, std::string());
		base_index = other.base_index;
	}
	std::size_t other_end = other.base_index+other.names.size();
	if(other_end>base_index+names.size())
		names.resize(other_end-base_index);
	for(std::size_t i=0; i<other.names.size(); ++i)
		if(!other.names[i].empty())
			names[other.base_index-base_index+i] = other.names[i];
}

std::string SourceMap::translate_errors(const std::string& log) const
{
	// Mesa writes "0:11(18): error: ...", with the column in parentheses.
	static const Regex pattern("^(([0-9]+)\\(([0-9]+)\\) :|ERROR: ([0-9]+):([0-9]+):|([0-9]+):([0-9]+)\\([0-9]+\\):) (.*)$");

	std::string result;
	for(const std::string& line: split(log, '\n'))
	{
		std::string out = line;
		if(RegMatch m = pattern.match(line))
		{
			// The alternatives capture source and line in groups 2 and 3, 4 and 5, or 6 and 7; the
			// message is group 8. "0:11(18): error: x" matches by group 6 and becomes the name of
			// source 0, then ":11: error: x".
			unsigned group = (m.group(2).matched ? 2 : m.group(4).matched ? 4 : 6);
			try
			{
				unsigned index = lexical_cast<unsigned>(m.group(group).str);
				unsigned line_number = lexical_cast<unsigned>(m.group(group+1).str);
				std::string name = get_name(index);
				if(name.empty())
					name = "<unknown>";
				out = format("%s:%d: %s", name, line_number, m.group(8).str);
			}
			catch(const lexical_error&)
			{
				// A number too large to be ours: keep the line rather than lose the log.
			}
		}
		result += out;
		result += '\n';
	}
	return result;
}

} // namespace SL
} // namespace GL
} // namespace Qor
