#include "gl/sl/function_index.h"
#include <algorithm>
#include "gl/sl/syntax.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** Erases the key only when it still names the declaration. */
void erase_if_names(std::map<std::string, FunctionDeclaration*>& functions, const std::string& key, const FunctionDeclaration& func)
{
	auto i = functions.find(key);
	if(i!=functions.end() && i->second==&func)
		functions.erase(i);
}

} // namespace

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
	stale_entries.clear();
	n_forgotten = 0;
	forget_hint = 0;
	valid = false;
}

FunctionIndex::EntryMap::iterator FunctionIndex::get_entry(const std::string& key)
{
	auto emplaced = entries.try_emplace(key);
	if(emplaced.second)
		hashed.emplace(emplaced.first->first, &emplaced.first->second);
	return emplaced.first;
}

FunctionIndex::Entry* FunctionIndex::find_entry(std::string_view key) const
{
	auto i = hashed.find(key);
	return (i!=hashed.end() ? i->second : nullptr);
}

void FunctionIndex::forget(const FunctionDeclaration& func, std::map<std::string, FunctionDeclaration*>& functions)
{
	auto found = sequence.end();
	if(valid)
	{
		auto matches = [&func](const Sequenced& s){ return s.declaration==&func; };
		auto hint = sequence.begin()+std::min(forget_hint, sequence.size());
		found = std::find_if(hint, sequence.end(), matches);
		if(found==sequence.end())
		{
			found = std::find_if(sequence.begin(), hint, matches);
			if(found==hint)
				found = sequence.end();
		}
	}
	if(found==sequence.end())
	{
		// Not keyed by the last full run: the key is the declaration's own.
		erase_if_names(functions, func.name, func);
		if(!func.signature.empty())
			erase_if_names(functions, func.name+func.signature, func);
		return;
	}

	// Keys the index made always carry a signature.
	EntryMap::iterator entry = found->entry;
	erase_if_names(functions, entry->first, func);
	found->declaration = nullptr;
	++n_forgotten;
	forget_hint = found-sequence.begin()+1;

	auto& decls = entry->second.declarations;
	decls.erase(std::remove_if(decls.begin(), decls.end(), [&func](const Stamped& s){ return s.second==&func; }), decls.end());
	entry->second.replay();
	/* The key left the map with its last declaration; another declaration
	of the key takes its place in the map on the next run. */
	if(!decls.empty() && !entry->second.stale)
	{
		entry->second.stale = true;
		stale_entries.push_back(entry);
	}
}

void FunctionIndex::compact()
{
	if(!n_forgotten)
		return;
	sequence.erase(std::remove_if(sequence.begin(), sequence.end(), [](const Sequenced& s){ return !s.declaration; }), sequence.end());
	n_forgotten = 0;
	forget_hint = 0;
}

} // namespace SL
} // namespace GL
} // namespace Qor
