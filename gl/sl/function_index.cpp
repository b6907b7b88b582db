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
	for(auto i=declarations.rbegin(); i!=declarations.rend(); ++i)
		if(i->value && i->time<=time)
			return i->declaration;
	return nullptr;
}

void FunctionIndex::Entry::replay()
{
	// A settled stage links every declaration of a key to one definition, so
	// a removal changes no link, only which declaration the key names.
	FunctionDeclaration* current = nullptr;
	for(Stamped& d: declarations)
	{
		d.value = (!current || d.declaration->definition==d.declaration);
		if(d.value)
			current = d.declaration;
	}
}

void FunctionIndex::clear()
{
	if(!entries.empty())
		std::fill(slots.begin(), slots.end(), nullptr);
	entries.clear();
	sequence.clear();
	stale_entries.clear();
	n_forgotten = 0;
	forget_hint = 0;
	valid = false;
}

void FunctionIndex::reserve(std::size_t n)
{
	std::size_t size = (slots.empty() ? 16 : slots.size());
	while((n+1)*2>size)
		size *= 2;
	if(size<=slots.size())
		return;
	std::vector<Entry*> old(size, nullptr);
	old.swap(slots);
	for(Entry* e: old)
		if(e)
			insert_slot(e);
}

void FunctionIndex::insert_slot(Entry* entry)
{
	std::size_t mask = slots.size()-1;
	std::size_t i = entry->hash&mask;
	while(slots[i])
		i = (i+1)&mask;
	slots[i] = entry;
}

FunctionIndex::Entry& FunctionIndex::get_entry(const std::string& key)
{
	std::size_t hash = std::hash<std::string_view>()(key);
	if(Entry* found = find_entry(key, hash))
		return *found;
	reserve(entries.size()+1);
	auto i = entries.try_emplace(key).first;
	Entry* entry = &i->second;
	entry->key = &i->first;
	entry->hash = hash;
	insert_slot(entry);
	return *entry;
}

FunctionIndex::Entry* FunctionIndex::find_entry(std::string_view key) const
{
	return find_entry(key, std::hash<std::string_view>()(key));
}

FunctionIndex::Entry* FunctionIndex::find_entry(std::string_view key, std::size_t hash) const
{
	if(entries.empty())
		return nullptr;
	std::size_t mask = slots.size()-1;
	for(std::size_t i=hash&mask; slots[i]; i=(i+1)&mask)
		if(slots[i]->hash==hash && *slots[i]->key==key)
			return slots[i];
	return nullptr;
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
	Entry* entry = found->entry;
	erase_if_names(functions, *entry->key, func);
	found->declaration = nullptr;
	++n_forgotten;
	forget_hint = found-sequence.begin()+1;

	auto& decls = entry->declarations;
	decls.erase(std::remove_if(decls.begin(), decls.end(), [&func](const Stamped& s){ return s.declaration==&func; }), decls.end());
	entry->replay();
	/* The key left the map with its last declaration; another declaration
	of the key takes its place in the map on the next run. */
	if(!decls.empty() && !entry->stale)
	{
		entry->stale = true;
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
