/*
 * Completes raw match records with each matched group's length and text, copied from the subject,
 * and resets unmatched groups.
 */
#include "core/reg_match.h"
#include <stdexcept>
#include <utility>

namespace Qor {

RegMatch::RegMatch(const std::string& subject, std::vector<Group> records):
	groups(std::move(records))
{
	for(Group& g: groups)
	{
		if(g.matched)
		{
			// Offsets 2 and 5 give length 3.
			g.length = g.end-g.begin;
			g.str = subject.substr(g.begin, g.length);
		}
		else
			g = Group();
	}
}

const RegMatch::Group& RegMatch::group(unsigned i) const
{
	if(i>=groups.size())
		throw std::out_of_range("RegMatch::group");
	return groups[i];
}

} // namespace Qor
