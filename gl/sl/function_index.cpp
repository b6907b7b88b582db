/*
 * Keeps function declarations by key, a name with its signature, and answers what a key named at a
 * given time. Entries sit in one vector and are referred to by place; two open-addressed tables
 * find them by key and by name, and entries sharing a name form a chain. forget takes a
 * declaration out of its entry and the caller's function map and leaves a gap in the sequence,
 * which compact closes later.
 */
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
	// Goes backwards, since the latest marked declaration that is not after the time wins.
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
		// The first declaration and a definition take the key. With a prototype at time 0, its
		// definition at 1 and another prototype at 2, the marks are true, true, false, so
		// get_at(2) still gives the definition.
		d.value = (!current || d.declaration->definition==d.declaration);
		if(d.value)
			current = d.declaration;
	}
}

void FunctionIndex::clear()
{
	if(!entries.empty())
	{
		// The tables keep their size for the next run.
		std::fill(slots.begin(), slots.end(), NONE);
		std::fill(name_slots.begin(), name_slots.end(), NONE);
	}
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
	// More than half of the slots stay free, so that probing meets a NONE and ends: 7 keys fit in
	// 16 slots, 8 need 32.
	while((n+1)*2>size)
		size *= 2;
	if(size<=slots.size())
		return;
	slots.assign(size, NONE);
	std::vector<unsigned> old_names(size, NONE);
	old_names.swap(name_slots);
	for(unsigned i=0; i<entries.size(); ++i)
		find_slot(entries[i].key, entries[i].hash) = i;
	// Name slots hold just the head of a chain; the links between entries are places and survive
	// the move.
	for(unsigned i: old_names)
		if(i!=NONE)
			find_name_slot(entries[i].get_name(), entries[i].name_hash) = i;
}

unsigned& FunctionIndex::find_slot(std::string_view key, std::size_t hash) const
{
	std::size_t mask = slots.size()-1;
	std::size_t i = hash&mask;
	while(slots[i]!=NONE && (entries[slots[i]].hash!=hash || entries[slots[i]].key!=key))
		i = (i+1)&mask;
	return const_cast<unsigned&>(slots[i]);
}

unsigned& FunctionIndex::find_name_slot(std::string_view name, std::size_t hash) const
{
	std::size_t mask = name_slots.size()-1;
	std::size_t i = hash&mask;
	while(name_slots[i]!=NONE && (entries[name_slots[i]].name_hash!=hash || entries[name_slots[i]].get_name()!=name))
		i = (i+1)&mask;
	return const_cast<unsigned&>(name_slots[i]);
}

unsigned FunctionIndex::get_entry(const std::string& key)
{
	// Growing comes first, because it would invalidate the slot reference taken below.
	reserve(entries.size()+1);
	std::size_t hash = std::hash<std::string_view>()(key);
	unsigned& slot = find_slot(key, hash);
	if(slot!=NONE)
		return slot;

	slot = entries.size();
	Entry& entry = entries.emplace_back();
	entry.key = key;
	entry.name_length = key.find('(');
	entry.hash = hash;
	entry.name_hash = std::hash<std::string_view>()(entry.get_name());
	unsigned& first = find_name_slot(entry.get_name(), entry.name_hash);
	// The new entry becomes the head of its name's chain: with f(int) at place 0, adding f(float)
	// at 1 links 1 to 0 and points the name slot at 1.
	entry.next_overload = first;
	first = slot;
	return slot;
}

const FunctionIndex::Entry* FunctionIndex::find_entry(std::string_view key) const
{
	// Before the first entry the tables may have no slots to probe.
	return (entries.empty() ? nullptr : get(find_slot(key, std::hash<std::string_view>()(key))));
}

const FunctionIndex::Entry* FunctionIndex::find_overloads(std::string_view name) const
{
	return (entries.empty() ? nullptr : get(find_name_slot(name, std::hash<std::string_view>()(name))));
}

void FunctionIndex::forget(const FunctionDeclaration& func, std::map<std::string, FunctionDeclaration*>& functions)
{
	auto found = sequence.end();
	if(valid)
	{
		auto matches = [&func](const Sequenced& s){ return s.declaration==&func; };
		auto hint = sequence.begin()+std::min(forget_hint, sequence.size());
		// Searches from the hint to the end, then from the front up to the hint, so removals in
		// content order find their target quickly.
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
	unsigned place = found->entry;
	Entry* entry = &entries[place];
	erase_if_names(functions, entry->key, func);
	// Nulled rather than erased, so that the positions after it, and the hint, stay right.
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
		// The flag keeps an entry from being listed twice.
		entry->stale = true;
		stale_entries.push_back(place);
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
