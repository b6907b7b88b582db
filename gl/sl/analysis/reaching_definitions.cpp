#include "gl/sl/analysis/reaching_definitions.h"
#include <algorithm>
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

ReachingDefinitions::Variable& ReachingDefinitions::get_variable(Statement* decl)
{
	Variable& var = variables[decl];
	var.declaration = decl;
	return var;
}

void ReachingDefinitions::retire(Statement* decl)
{
	// Moved as a node, so pointers to the record stay valid.
	auto node = variables.extract(decl);
	if(node.empty())
		return;
	node.mapped().retired = true;
	retired.insert(std::move(node));
}

ReachingDefinitions::Definition& ReachingDefinitions::define(Variable& var, const Assignment::Target& target, Node* node, bool replaces)
{
	definitions.emplace_back();
	Definition& def = definitions.back();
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
		for(auto i=current.begin(); i!=current.end(); )
		{
			const Assignment::Target& t = (*i)->target;
			if(t.chain_len>=target.chain_len && std::equal(target.chain, target.chain+target.chain_len, t.chain))
				i = current.erase(i);
			else
				++i;
		}
	}
	current.push_back(&def);
	return def;
}

ReachingDefinitions::Definition& ReachingDefinitions::initialize(Variable& var, Node* node)
{
	var.initialized = true;
	return define(var, Assignment::Target(var.declaration), node, true);
}

template<bool counts>
void ReachingDefinitions::look(const Variable& var, const Assignment::Target& target, Read* r)
{
	// A merge may list a definition twice.
	if(counts)
		++read_stamp;
	for(Definition* def: var.definitions)
		if(targets_overlap(def->target, target))
		{
			if(counts)
			{
				if(def->read_stamp==read_stamp)
					continue;
				def->read_stamp = read_stamp;
				++def->n_reads;
			}
			def->read = true;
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
		loop_reads.push_back({ &var, target, r });
}

void ReachingDefinitions::count_read(Variable& var, const Assignment::Target& target, Read* r)
{
	look<true>(var, target, r);
	if(r && round_depth>0)
		loop_reads.push_back({ &var, target, r });
}

void ReachingDefinitions::read_all(const Variable& var)
{
	for(Definition* def: var.definitions)
		def->read = true;
}

void ReachingDefinitions::begin_function(FunctionDeclaration& func)
{
	// Each body starts from the declared initial values.
	std::size_t mark = changes.size();
	functions.push_back({ mark, scope_mark });
	scope_mark = mark;
	for(auto& entry: variables)
	{
		Variable& var = entry.second;
		std::size_t kept = ((var.initialized && !var.definitions.empty()) ? 1 : 0);
		if(var.definitions.size()>kept)
			change(var).resize(kept);
	}
	current_function = &func;
}

void ReachingDefinitions::end_function()
{
	FunctionMark f = functions.back();
	functions.pop_back();
	current_function = nullptr;
	PathState after = get_changed_since(f.mark);
	roll_back(f.mark);
	scope_mark = f.outer_scope;
	merge(after, f.mark);
}

void ReachingDefinitions::begin_branch()
{
	std::size_t mark = changes.size();
	branches.push_back({ mark, scope_mark, PathState() });
	scope_mark = mark;
}

void ReachingDefinitions::else_branch()
{
	Branch& b = branches.back();
	b.after_body = get_changed_since(b.mark);
	roll_back(b.mark);
}

void ReachingDefinitions::end_branch()
{
	Branch b = std::move(branches.back());
	branches.pop_back();
	scope_mark = b.outer_scope;
	merge(b.after_body, b.mark);
}

void ReachingDefinitions::begin_loop()
{
	std::size_t mark = changes.size();
	loops.emplace_back();
	Loop& loop = loops.back();
	loop.mark = mark;
	loop.outer_scope = scope_mark;
	loop.outer_loop = loop_mark;
	loop_mark = mark;
	scope_mark = mark;
	std::swap(loop.outer_reads, loop_reads);
}

void ReachingDefinitions::begin_rounds()
{
	// The initializer always runs: a loop of no round, a break and a continue
	// all start from what it left.
	Loop& loop = loops.back();
	loop.mark = changes.size();
	loop_mark = loop.mark;
	scope_mark = loop.mark;
	++round_depth;
}

void ReachingDefinitions::end_round()
{
	Loop& loop = loops.back();
	for(const PathState& state: loop.continues)
		merge(state, loop.mark);
}

void ReachingDefinitions::end_loop()
{
	Loop loop = std::move(loops.back());
	loops.pop_back();
	for(const PathState& state: loop.breaks)
		merge(state, loop.mark);
	--round_depth;
	loop_mark = loop.outer_loop;

	std::vector<LoopRead> reads;
	std::swap(reads, loop_reads);
	std::swap(loop.outer_reads, loop_reads);
	for(const LoopRead& r: reads)
		read(*r.variable, r.target, r.read);
	// The loop may not run at all.
	scope_mark = loop.outer_scope;
	merge(PathState(), loop.mark);
}

void ReachingDefinitions::loop_break()
{
	if(!loops.empty())
		loops.back().breaks.push_back(get_changed_since(loop_mark));
}

void ReachingDefinitions::loop_continue()
{
	if(!loops.empty())
		loops.back().continues.push_back(get_changed_since(loop_mark));
}

ReachingDefinitions::DefinitionList& ReachingDefinitions::change(Variable& var)
{
	// One saved list per variable and scope is enough to roll back.
	if(var.logged==no_change || var.logged<scope_mark)
	{
		changes.push_back({ &var, var.definitions, var.logged });
		var.logged = changes.size()-1;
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

ReachingDefinitions::PathState ReachingDefinitions::get_changed_since(std::size_t mark) const
{
	PathState state;
	for(std::size_t i=mark; i<changes.size(); ++i)
		if(first_since(changes[i], mark, no_change) && !changes[i].variable->retired)
			state.push_back({ changes[i].variable, changes[i].variable->definitions });
	return state;
}

ReachingDefinitions::PathState ReachingDefinitions::get_values_at(std::size_t mark) const
{
	// The first change after the mark saved the value the mark saw.
	PathState state;
	for(std::size_t i=mark; i<changes.size(); ++i)
		if(first_since(changes[i], mark, no_change) && !changes[i].variable->retired)
			state.push_back({ changes[i].variable, changes[i].previous });
	return state;
}

void ReachingDefinitions::roll_back(std::size_t mark)
{
	while(changes.size()>mark)
	{
		Variable& var = *changes.back().variable;
		var.definitions = std::move(changes.back().previous);
		var.logged = changes.back().previous_logged;
		changes.pop_back();
	}
}

void ReachingDefinitions::merge(Variable& var, const DefinitionList& other)
{
	const DefinitionList& list = var.definitions;
	std::size_t n = 0;
	while(n<list.size() && n<other.size() && list[n]==other[n])
		++n;
	if(n<other.size())
	{
		DefinitionList& changed = change(var);
		changed.insert(changed.end(), other.begin()+n, other.end());
	}
}

void ReachingDefinitions::merge(const PathState& from, std::size_t mark)
{
	/* The state merged in holds the lists it changed since the mark; every
	other list it had is the one of the mark. */
	PathState at_mark = get_values_at(mark);
	++merge_stamp;
	for(const PathEntry& entry: from)
	{
		entry.variable->merge_stamp = merge_stamp;
		merge(*entry.variable, entry.definitions);
	}
	for(const PathEntry& entry: at_mark)
		if(entry.variable->merge_stamp!=merge_stamp)
			merge(*entry.variable, entry.definitions);
}

} // namespace SL
} // namespace GL
} // namespace Qor
