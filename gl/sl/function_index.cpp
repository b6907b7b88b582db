#include "gl/sl/function_index.h"
#include <algorithm>
#include "gl/sl/syntax.h"

namespace Qor {
namespace GL {
namespace SL {

FunctionDeclaration* FunctionIndex::Entry::get_at(unsigned time) const
{
	for(auto i=values.rbegin(); i!=values.rend(); ++i)
		if(i->first<=time)
			return i->second;
	return nullptr;
}

void FunctionIndex::Entry::replay()
{
	// A settled stage links every declaration of a key to one definition, so
	// a removal changes no link, only which declaration the key names.
	values.clear();
	FunctionDeclaration* current = nullptr;
	for(const Stamped& d: declarations)
		if(!current || d.second->definition==d.second)
		{
			current = d.second;
			values.push_back(d);
		}
}

void FunctionIndex::clear()
{
	hashed.clear();
	entries.clear();
	sequence.clear();
	stale_keys.clear();
	valid = false;
}

FunctionIndex::Entry& FunctionIndex::get_entry(const std::string& key)
{
	auto emplaced = entries.try_emplace(key);
	if(emplaced.second)
		hashed.emplace(emplaced.first->first, &emplaced.first->second);
	return emplaced.first->second;
}

FunctionIndex::Entry* FunctionIndex::find_entry(std::string_view key) const
{
	auto i = hashed.find(key);
	return (i!=hashed.end() ? i->second : nullptr);
}

void FunctionIndex::forget(const FunctionDeclaration& func)
{
	if(!valid)
		return;
	auto i = std::find_if(sequence.begin(), sequence.end(), [&func](const Stamped& s){ return s.second==&func; });
	if(i==sequence.end())
		return;
	sequence.erase(i);

	std::string key = func.name+func.signature;
	auto j = entries.find(key);
	if(j==entries.end())
	{
		valid = false;
		return;
	}
	auto& decls = j->second.declarations;
	decls.erase(std::remove_if(decls.begin(), decls.end(), [&func](const Stamped& s){ return s.second==&func; }), decls.end());
	if(decls.empty())
	{
		hashed.erase(j->first);
		entries.erase(j);
	}
	else
		j->second.replay();
	stale_keys.push_back(std::move(key));
}

} // namespace SL
} // namespace GL
} // namespace Qor
