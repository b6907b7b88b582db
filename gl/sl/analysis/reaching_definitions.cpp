#include "gl/sl/analysis/reaching_definitions.h"
#include "gl/sl/pointer_set.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

std::vector<ReachingDefinitions::Storage>& ReachingDefinitions::get_spare_storage()
{
	thread_local std::vector<Storage> spare;
	return spare;
}

ReachingDefinitions::ReachingDefinitions()
{
	std::vector<Storage>& spare = get_spare_storage();
	if(!spare.empty())
	{
		store = std::move(spare.back());
		spare.pop_back();
	}
}

ReachingDefinitions::~ReachingDefinitions()
{
	try
	{
		store.clear();
		get_spare_storage().push_back(std::move(store));
	}
	catch(...)
	{
		// Without memory the storage is only freed.
	}
}

void ReachingDefinitions::Storage::clear()
{
	records.clear();
	for(std::size_t i: filled)
		index[i] = nullptr;
	filled.clear();
	n_indexed = 0;
	function_start.clear();
	definitions.clear();
	changes.clear();
	saved_lists.clear();
	loop_reads.clear();
	finished_reads.clear();
	functions.clear();
}

ReachingDefinitions::Variable*& ReachingDefinitions::find_slot(Statement* decl)
{
	if((store.n_indexed+1)*2>store.index.size())
	{
		std::vector<Variable*> old(std::max<std::size_t>(store.index.size()*2, 64), nullptr);
		std::swap(old, store.index);
		for(store.index_bits=0; (std::size_t(1)<<store.index_bits)<store.index.size(); ++store.index_bits) ;
		for(Variable* var: old)
			if(var)
				find_slot(var->declaration) = var;
		store.filled.clear();
		for(std::size_t i=0; i<store.index.size(); ++i)
			if(store.index[i])
				store.filled.push_back(i);
	}
	std::size_t mask = store.index.size()-1;
	std::size_t i = pointer_hash(decl)>>(64-store.index_bits);
	while(store.index[i] && store.index[i]->declaration!=decl)
		i = (i+1)&mask;
	return store.index[i];
}

ReachingDefinitions::Variable& ReachingDefinitions::get_variable(Statement* decl)
{
	Variable*& slot = find_slot(decl);
	// A retired record keeps its place for those that hold it; the walk
	// meeting the declaration again starts a new one.
	if(!slot || slot->retired)
	{
		if(!slot)
		{
			++store.n_indexed;
			store.filled.push_back(&slot-store.index.data());
		}
		Variable& var = store.records.next();
		// The list keeps its storage.
		DefinitionList list = std::move(var.definitions);
		list.clear();
		var = Variable();
		var.definitions = std::move(list);
		var.declaration = decl;
		var.function_seen = function_number;
		slot = &var;
	}
	return *slot;
}

ReachingDefinitions::Variable* ReachingDefinitions::find_variable(Statement* decl)
{
	return (store.index.empty() ? nullptr : find_slot(decl));
}

void ReachingDefinitions::retire(Statement* decl)
{
	if(store.index.empty())
		return;
	Variable* var = find_slot(decl);
	if(!var || var->retired)
		return;
	var->retired = true;
}

ReachingDefinitions::Definition& ReachingDefinitions::define(Variable& var, const Assignment::Target& target, Node* node, bool replaces, Definition* into)
{
	if(!into)
	{
		into = &store.definitions.next();
		*into = Definition();
	}
	Definition& def = *into;
	def.node = node;
	def.target = target;
	def.function = current_function;

	// An unknown subscript may select another element, so only writes without
	// one overwrite earlier values.
	bool overwrites = (replaces && target.chain_len<=7);
	for(unsigned i=0; (overwrites && i<target.chain_len); ++i)
		if((target.chain[i]&0xC0)==Assignment::Target::ARRAY)
			overwrites = false;

	DefinitionList& current = change(var);
	if(overwrites)
	{
		current.erase(std::remove_if(current.begin(), current.end(), [&target](const Definition* d){
			const Assignment::Target& t = d->target;
			return t.chain_len>=target.chain_len && std::equal(target.chain, target.chain+target.chain_len, t.chain);
		}), current.end());
	}
	current.push_back(&def);
	return def;
}

ReachingDefinitions::Definition& ReachingDefinitions::initialize(Variable& var, Node* node, Definition* into)
{
	// A body cuts the list back by what it was before.
	change(var);
	var.initialized = true;
	return define(var, Assignment::Target(var.declaration), node, true, into);
}

void ReachingDefinitions::assign(Variable& var, Definition* const* begin, Definition* const* end)
{
	change(var).assign(begin, end);
}

void ReachingDefinitions::start_from(Variable& var, Definition* const* begin, Definition* const* end)
{
	// Unlogged, so that no roll back goes past it; the body's end brings back what came before.
	if(var.function_seen!=function_number && !store.functions.empty())
	{
		var.function_seen = function_number;
		PathStates& start = store.function_start;
		std::uint32_t first = start.lists.size();
		start.lists.insert(start.lists.end(), var.definitions.begin(), var.definitions.end());
		start.entries.push_back({ &var, first, static_cast<std::uint32_t>(start.lists.size()) });
	}
	var.definitions.assign(begin, end);
}

template<bool counts>
void ReachingDefinitions::look(const Variable& var, const Assignment::Target& target, Read* r, std::vector<Definition*>* counted)
{
	Definition* const* list = var.definitions.data();
	for(Definition* const* end=list+n_reaching(var); list!=end; ++list)
		if(Definition* def = *list; def->target.declaration==target.declaration && (!target.chain_len || targets_overlap(def->target, target)))
		{
			if(counts)
			{
				// A merge may list a definition twice.
				if(def->read_stamp==read_stamp)
					continue;
				def->read_stamp = read_stamp;
				if(counted)
					counted->push_back(def);
			}
			if(hits)
				hits->push_back({ def, counts });
			else
			{
				def->n_reads += counts;
				def->read = true;
			}
			if(!r)
				continue;
			if(!r->only)
				r->only = def;
			else if(r->only!=def)
				r->several = true;
		}
}

void ReachingDefinitions::read(Variable& var, const Assignment::Target& target, Read* r)
{
	look<false>(var, target, r);
	// Values assigned later in the loop reach this read on the next round.
	if(round_depth>0)
		store.loop_reads.push_back({ &var, target, r, false, 0, 0 });
}

void ReachingDefinitions::count_read(Variable& var, const Assignment::Target& target, Read* r)
{
	++read_stamp;
	if(!round_depth)
		return look<true>(var, target, r);
	std::uint32_t begin = store.loop_counted.size();
	look<true>(var, target, r, &store.loop_counted);
	store.loop_reads.push_back({ &var, target, r, true, begin, static_cast<std::uint32_t>(store.loop_counted.size()) });
}

void ReachingDefinitions::look_again(const LoopRead& loop_read)
{
	if(!loop_read.counts)
		return read(*loop_read.variable, loop_read.target, loop_read.read);
	// What the read counted on its earlier looks it does not count again.
	std::vector<Definition*>& counted = store.loop_counted;
	++read_stamp;
	std::uint32_t begin = counted.size();
	counted.reserve(begin+loop_read.counted_end-loop_read.counted_begin);
	for(std::uint32_t i=loop_read.counted_begin; i<loop_read.counted_end; ++i)
	{
		counted[i]->read_stamp = read_stamp;
		counted.push_back(counted[i]);
	}
	look<true>(*loop_read.variable, loop_read.target, loop_read.read, &counted);
	if(round_depth>0)
		store.loop_reads.push_back({ loop_read.variable, loop_read.target, loop_read.read, true, begin, static_cast<std::uint32_t>(counted.size()) });
}

void ReachingDefinitions::read_all(Variable& var)
{
	Definition* const* list = var.definitions.data();
	for(Definition* const* end=list+n_reaching(var); list!=end; ++list)
	{
		if(hits)
			hits->push_back({ *list, false });
		else
			(*list)->read = true;
	}
	// A return in a loop hands back what later rounds assign too.
	if(round_depth>0)
		store.loop_reads.push_back({ &var, Assignment::Target(var.declaration), nullptr, false, 0, 0 });
}

void ReachingDefinitions::begin_function(FunctionDeclaration& func)
{
	/* Each body starts from the declared initial values.  A variable is
	cut back to them when the body first changes it; until then its reads
	see only them. */
	std::size_t mark = store.changes.size();
	store.functions.push_back({ mark, scope_mark, store.function_start.entries.size() });
	scope_mark = mark;
	++function_number;
	current_function = &func;
}

void ReachingDefinitions::end_function()
{
	FunctionMark f = store.functions.back();
	store.functions.pop_back();
	current_function = nullptr;
	store.function_end.clear();
	add_changed_since(f.mark, store.function_end);
	roll_back(f.mark);
	PathStates& start = store.function_start;
	for(std::size_t i=f.first_start; i<start.entries.size(); ++i)
	{
		const PathEntry& e = start.entries[i];
		e.variable->definitions.assign(start.lists.begin()+e.begin, start.lists.begin()+e.end);
	}
	if(f.first_start<start.entries.size())
	{
		start.lists.resize(start.entries[f.first_start].begin);
		start.entries.resize(f.first_start);
	}
	scope_mark = f.outer_scope;
	merge(&store.function_end, 0, f.mark);
}

void ReachingDefinitions::begin_branch()
{
	std::size_t mark = store.changes.size();
	if(n_branches==store.branches.size())
		store.branches.emplace_back();
	Branch& b = store.branches[n_branches++];
	b.mark = mark;
	b.outer_scope = scope_mark;
	b.after_body.clear();
	scope_mark = mark;
}

void ReachingDefinitions::else_branch()
{
	Branch& b = store.branches[n_branches-1];
	add_changed_since(b.mark, b.after_body);
	roll_back(b.mark);
}

void ReachingDefinitions::end_branch()
{
	const Branch& b = store.branches[--n_branches];
	scope_mark = b.outer_scope;
	merge((b.after_body.starts.empty() ? nullptr : &b.after_body), 0, b.mark);
}

void ReachingDefinitions::begin_loop()
{
	std::size_t mark = store.changes.size();
	if(n_loops==store.loops.size())
		store.loops.emplace_back();
	Loop& loop = store.loops[n_loops++];
	loop.mark = mark;
	loop.outer_scope = scope_mark;
	loop.outer_loop = loop_mark;
	loop.breaks.clear();
	loop.continues.clear();
	loop_mark = mark;
	scope_mark = mark;
	loop.outer_reads.clear();
	std::swap(loop.outer_reads, store.loop_reads);
}

void ReachingDefinitions::begin_rounds()
{
	// The initializer always runs: a loop of no round, a break and a continue
	// all start from what it left.
	Loop& loop = store.loops[n_loops-1];
	loop.mark = store.changes.size();
	loop_mark = loop.mark;
	scope_mark = loop.mark;
	++round_depth;
}

void ReachingDefinitions::end_round()
{
	const Loop& loop = store.loops[n_loops-1];
	for(std::size_t i=0; i<loop.continues.starts.size(); ++i)
		merge(&loop.continues, i, loop.mark);
}

void ReachingDefinitions::end_loop()
{
	Loop& loop = store.loops[--n_loops];
	for(std::size_t i=0; i<loop.breaks.starts.size(); ++i)
		merge(&loop.breaks, i, loop.mark);
	--round_depth;
	loop_mark = loop.outer_loop;

	std::swap(store.finished_reads, store.loop_reads);
	store.loop_reads.clear();
	std::swap(loop.outer_reads, store.loop_reads);
	for(const LoopRead& r: store.finished_reads)
		look_again(r);
	store.finished_reads.clear();
	if(!round_depth)
		store.loop_counted.clear();
	// The loop may not run at all.
	scope_mark = loop.outer_scope;
	merge(nullptr, 0, loop.mark);
}

void ReachingDefinitions::loop_break()
{
	if(n_loops)
		add_changed_since(loop_mark, store.loops[n_loops-1].breaks);
}

void ReachingDefinitions::loop_continue()
{
	if(n_loops)
		add_changed_since(loop_mark, store.loops[n_loops-1].continues);
}

std::size_t ReachingDefinitions::n_kept(const Variable& var) const
{
	return ((var.initialized && !var.definitions.empty()) ? 1 : 0);
}

std::size_t ReachingDefinitions::n_reaching(const Variable& var) const
{
	if(var.function_seen==function_number || store.functions.empty())
		return var.definitions.size();
	return n_kept(var);
}

ReachingDefinitions::DefinitionList& ReachingDefinitions::change(Variable& var)
{
	if(var.function_seen!=function_number && !store.functions.empty())
	{
		// The first change in a body; what the variable held comes back at its end.
		var.function_seen = function_number;
		std::size_t kept = n_kept(var);
		if(var.definitions.size()>kept)
		{
			PathStates& start = store.function_start;
			std::uint32_t begin = start.lists.size();
			start.lists.insert(start.lists.end(), var.definitions.begin(), var.definitions.end());
			start.entries.push_back({ &var, begin, static_cast<std::uint32_t>(start.lists.size()) });
			var.definitions.resize(kept);
		}
	}
	// One saved list per variable and scope is enough to roll back.
	if(var.logged==no_change || var.logged<scope_mark)
	{
		store.changes.push_back({ &var, var.logged, static_cast<std::uint32_t>(store.saved_lists.size()), static_cast<std::uint32_t>(var.definitions.size()) });
		store.saved_lists.insert(store.saved_lists.end(), var.definitions.begin(), var.definitions.end());
		var.logged = store.changes.size()-1;
	}
	return var.definitions;
}

namespace {

/** A change is the first one of its variable after the mark when the change
before it came earlier. */
template<typename C>
bool first_since(const C& change, std::size_t mark, std::size_t none)
{
	return change.previous_logged==none || change.previous_logged<mark;
}

} // namespace

void ReachingDefinitions::add_changed_since(std::size_t mark, PathStates& states) const
{
	states.starts.push_back(states.entries.size());
	for(std::size_t i=mark; i<store.changes.size(); ++i)
		if(first_since(store.changes[i], mark, no_change) && !store.changes[i].variable->retired)
		{
			const DefinitionList& list = store.changes[i].variable->definitions;
			std::uint32_t begin = states.lists.size();
			states.lists.insert(states.lists.end(), list.begin(), list.end());
			states.entries.push_back({ store.changes[i].variable, begin, static_cast<std::uint32_t>(states.lists.size()) });
		}
}

void ReachingDefinitions::roll_back(std::size_t mark)
{
	if(store.changes.size()<=mark)
		return;
	std::size_t saved = store.changes[mark].saved;
	while(store.changes.size()>mark)
	{
		const Change& c = store.changes.back();
		c.variable->definitions.assign(store.saved_lists.begin()+c.saved, store.saved_lists.begin()+c.saved+c.n_saved);
		c.variable->logged = c.previous_logged;
		store.changes.pop_back();
	}
	store.saved_lists.resize(saved);
}

void ReachingDefinitions::merge(Variable& var, const std::vector<Definition*>& pool, std::uint32_t begin, std::uint32_t end)
{
	const DefinitionList& list = var.definitions;
	std::size_t n = 0;
	std::size_t size = end-begin;
	while(n<list.size() && n<size && list[n]==pool[begin+n])
		++n;
	if(n<size)
	{
		// The pool may be the saved lists, which the change appends to.
		DefinitionList& changed = change(var);
		changed.insert(changed.end(), pool.begin()+begin+n, pool.begin()+end);
	}
}

void ReachingDefinitions::merge(const PathStates* from, std::size_t path, std::size_t mark)
{
	/* The state merged in holds the lists it changed since the mark; every
	other list it had is the one of the mark, which the first change of each
	variable since then saved. */
	std::size_t n_changes = store.changes.size();
	++merge_stamp;
	if(from)
	{
		std::size_t end = (path+1<from->starts.size() ? from->starts[path+1] : from->entries.size());
		for(std::size_t i=from->starts[path]; i<end; ++i)
		{
			const PathEntry& entry = from->entries[i];
			entry.variable->merge_stamp = merge_stamp;
			merge(*entry.variable, from->lists, entry.begin, entry.end);
		}
	}
	for(std::size_t i=mark; i<n_changes; ++i)
	{
		// Copied: merging appends to the log.
		Change c = store.changes[i];
		if(first_since(c, mark, no_change) && !c.variable->retired && c.variable->merge_stamp!=merge_stamp)
			merge(*c.variable, store.saved_lists, c.saved, c.saved+c.n_saved);
	}
}

} // namespace SL
} // namespace GL
} // namespace Qor
