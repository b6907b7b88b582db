#include "gl/sl/analysis/definition_flow.h"
#include <algorithm>
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

/* What crosses the bodies of a stage: the values the globals start with, and
which bodies call which, with what their calls do. */

namespace Qor {
namespace GL {
namespace SL {

bool DefinitionFlow::update_globals()
{
	/* The bodies start from the stage's variables.  A variable that comes
	or goes leaves their walks as they are: a body that mentioned it changed
	too.  One handed back or not any more changes what the exits of the
	bodies read, and an initial value that comes to a variable changes what
	they start from.  One that goes was never read. */
	bool keep = true;
	global_flags.clear();
	for(Global& g: globals)
		global_flags.insert(g.declaration, &g);
	for(const Global& g: met_globals)
		if(const Global* was = global_flags.find(g.declaration))
			keep &= (was->handed==g.handed && (was->initialized || !g.initialized));
	// One still declared but neither handed back nor initialized any more.
	for(const Statement* var: top_variables)
		if(global_flags.find(var))
			keep &= std::any_of(met_globals.begin(), met_globals.end(), [var](const Global& g){ return g.declaration==var; });
	global_flags.clear();
	for(Global& g: met_globals)
		global_flags.insert(g.declaration, &g);
	for(const auto& v: initial_values)
	{
		const Global* now = global_flags.find(v.first);
		if(!now || !now->initialized)
			keep &= !v.second.n_marks;
	}
	if(!keep)
	{
		forget_all();
		return false;
	}
	for(auto i=initial_values.begin(); i!=initial_values.end(); )
	{
		const Global* now = global_flags.find(i->first);
		if(now && now->initialized)
			++i;
		else
		{
			definition_index.erase(i->second.node, &i->second);
			i = initial_values.erase(i);
		}
	}
	std::swap(globals, met_globals);
	return true;
}

DefinitionFlow::Definition& DefinitionFlow::get_initial_value(VariableDeclaration& var)
{
	auto i = initial_values.find(&var);
	if(i!=initial_values.end())
		return i->second;
	Definition& def = initial_values[&var];
	def.node = &var;
	definition_index.insert(&var, &def);
	return def;
}

void DefinitionFlow::list_bodies(const std::vector<FunctionDeclaration*>& functions)
{
	++list_stamp;
	for(FunctionDeclaration* func: functions)
	{
		// A body met for the first time is made here, pending.
		Body& b = bodies[func];
		b.listed = list_stamp;
	}
	for(auto i=bodies.begin(); i!=bodies.end(); )
	{
		if(i->second.listed==list_stamp)
		{
			++i;
			continue;
		}
		// A deleted body's reads of the initial values go with it.
		Body& gone = i->second;
		take_back_hits(gone.end.hits);
		drop(gone.parameters);
		for(Unit* u: gone.units)
		{
			drop(*u);
			free_unit(u);
		}
		i = bodies.erase(i);
	}
}

bool DefinitionFlow::update_calls(const FunctionDeclaration& func, Body& b)
{
	// What a call does to its caller's walk: whether it exits, and which
	// arguments it writes, two bits each.  Past what fits it counts as changed.
	bool exits = (b.parameters.stops || b.n_stopping);
	exiting_functions[&func] = exits;
	std::uint64_t writes = func.parameters.size();
	bool fits = (writes<=28);
	unsigned shift = 8;
	for(const NodePtr<VariableDeclaration>& p: func.parameters)
	{
		if(shift>=64)
			break;
		std::uint64_t code = (is_output_parameter(*p) ? 1+(p->interface.size()==5) : 0);
		writes |= code<<shift;
		shift += 2;
	}
	bool same = (fits && b.calls_known && exits==b.call_exits && writes==b.call_writes);
	b.calls_known = true;
	b.call_exits = exits;
	b.call_writes = writes;
	return !same;
}

bool DefinitionFlow::calls_changed(const Unit& u) const
{
	return std::any_of(u.callees.begin(), u.callees.end(), [this](const Node* f){ return changed_calls.count(f); });
}

bool DefinitionFlow::calls_changed(const Body& b) const
{
	return std::any_of(b.callees.begin(), b.callees.end(), [this](const std::pair<const Node*, unsigned>& c){ return changed_calls.count(c.first); });
}

bool DefinitionFlow::calls_changed_since_walk(const Body& b) const
{
	return std::any_of(b.callees.begin(), b.callees.end(), [this, &b](const std::pair<const Node*, unsigned>& c){
		if(!changed_calls.count(c.first))
			return false;
		auto i = bodies.find(c.first);
		return i!=bodies.end() && i->second.calls_changed_at>b.walked;
	});
}

void DefinitionFlow::add_callees(Body& b, const Unit& u)
{
	for(const Node* f: u.callees)
	{
		auto i = std::find_if(b.callees.begin(), b.callees.end(), [f](const std::pair<const Node*, unsigned>& c){ return c.first==f; });
		if(i!=b.callees.end())
			++i->second;
		else
			b.callees.emplace_back(f, 1);
	}
}

void DefinitionFlow::remove_callees(Body& b, const Unit& u)
{
	for(const Node* f: u.callees)
	{
		auto i = std::find_if(b.callees.begin(), b.callees.end(), [f](const std::pair<const Node*, unsigned>& c){ return c.first==f; });
		if(i!=b.callees.end() && !--i->second)
		{
			*i = b.callees.back();
			b.callees.pop_back();
		}
	}
}

} // namespace SL
} // namespace GL
} // namespace Qor
