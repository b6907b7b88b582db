#include "gl/sl/analysis/definition_flow.h"
#include <algorithm>
#include <cstdint>
#include <typeinfo>
#include "gl/sl/pointer_set.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** Puts the entries given in the place of those from first to last. */
template<typename T>
void replace_range(std::vector<T>& v, std::size_t first, std::size_t last, const std::vector<T>& with)
{
	if(last-first==with.size())
		std::copy(with.begin(), with.end(), v.begin()+first);
	else
	{
		v.erase(v.begin()+first, v.begin()+last);
		v.insert(v.begin()+first, with.begin(), with.end());
	}
}

} // namespace

DefinitionFlow::Body::~Body()
{
	give_back(parameters);
	give_back(end);
}

DefinitionFlow::~DefinitionFlow()
{
	for(Unit& u: unit_store)
		give_back(u);
}

std::vector<DefinitionFlow::Unit>& DefinitionFlow::get_spare_units()
{
	thread_local std::vector<Unit> spare;
	return spare;
}

DefinitionFlow::Unit DefinitionFlow::take_unit()
{
	std::vector<Unit>& spare = get_spare_units();
	if(spare.empty())
		return Unit();
	Unit u = std::move(spare.back());
	spare.pop_back();
	return u;
}

void DefinitionFlow::give_back(Unit& u)
{
	// One that never held anything, as a body's record starts, adds nothing.
	if(!u.has_room())
		return;
	u.clear();
	std::vector<Unit>& spare = get_spare_units();
	// Enough for the largest bodies; the rest is freed.
	if(spare.size()>=8192)
		return;
	try
	{
		spare.push_back(std::move(u));
	}
	catch(...)
	{
		// Without memory the unit is only freed.
	}
}

DefinitionFlow::Unit* DefinitionFlow::new_unit()
{
	if(!free_units.empty())
	{
		Unit* u = free_units.back();
		free_units.pop_back();
		return u;
	}
	unit_store.emplace_back(take_unit());
	return &unit_store.back();
}

void DefinitionFlow::free_unit(Unit* u)
{
	u->clear();
	free_units.push_back(u);
}

void DefinitionFlow::apply(Stage& s)
{
	stage = &s;
	reach = std::make_unique<ReachingDefinitions>();
	reach->set_read_stamp(read_stamp);
	exiting_functions.clear();

	std::vector<FunctionDeclaration*>& functions = stage_functions;
	walk_outside(functions);
	if(met_globals!=globals && !update_globals())
	{
		// The first walk defined the initial values now forgotten.
		std::uint64_t stamp = reach->get_read_stamp();
		reach = std::make_unique<ReachingDefinitions>();
		reach->set_read_stamp(stamp);
		walk_outside(functions);
	}
	list_bodies(functions);
	/* The bodies take whether their calls exit from the last apply: that
	changes only with a body or with what it calls, and a body walked again
	says so for its callers.  What lies outside found it afresh. */
	for(auto i=body_exits.begin(); i!=body_exits.end(); )
	{
		if(!bodies.count(i->first))
			i = body_exits.erase(i);
		else
			++i;
	}
	std::swap(exiting_functions, body_exits);
	/* A caller is walked again where what its calls do changed.  Callees
	mostly stand before their callers, so one round over the functions
	mostly does; a round that changed something is followed by one that
	looks at the callers before.  Only a body walked before the last change
	can have a callee that changed since. */
	std::uint64_t last_change = n_walks;
	for(bool again=true; again; )
	{
		again = false;
		for(FunctionDeclaration* func: functions)
		{
			Body& b = bodies.find(func)->second;
			if(!b.pending && (b.walked>=last_change || !calls_changed_since_walk(b)))
				continue;
			b.walked = ++n_walks;
			walk_body(*func, b);
			if(!update_calls(*func, b))
				continue;
			changed_calls.insert(func);
			b.calls_changed_at = last_change = n_walks;
			again = true;
		}
	}
	std::swap(exiting_functions, body_exits);
	if(definition_index.size()>2*(definition_pool.size()-spare_definitions.size()+initial_values.size())+1024
		|| read_index.size()>2*(read_pool.size()-spare_reads.size())+1024)
		rebuild_index();

	// What is left at the end of the stage stays.
	for(const Global& g: globals)
		if(g.initialized)
		{
			Definition& def = initial_values.find(g.declaration)->second;
			def.read = (g.handed || def.n_marks>0);
		}

	read_stamp = reach->get_read_stamp();
	reach.reset();
	handed_back.clear();
	n_global_handed = 0;
	changed_calls.clear();
	if(disagreements)
		count_disagreements(s);
}

void DefinitionFlow::count_disagreements(Stage& s)
{
	DefinitionFlow fresh;
	fresh.apply(s);
	auto for_each_unit = [](const DefinitionFlow& flow, const auto& func){
		for(const auto& b: flow.bodies)
		{
			func(b.second.parameters);
			for(const Unit* u: b.second.units)
				func(*u);
		}
		func(flow.outside);
	};
	// A reference read in parts has a record for each, in the order met.
	using ReadLists = std::unordered_map<const Node*, std::vector<const Read*>>;
	auto list_reads = [&for_each_unit](const DefinitionFlow& flow, ReadLists& lists){
		for_each_unit(flow, [&lists](const Unit& u){
			for(const ReadRecord* r: u.reads)
				lists[r->node].push_back(&r->read);
		});
	};
	ReadLists kept_reads, fresh_reads;
	list_reads(*this, kept_reads);
	list_reads(fresh, fresh_reads);
	auto same_read = [](const Read& a, const Read& b){
		return a.several==b.several && (a.only ? a.only->node : nullptr)==(b.only ? b.only->node : nullptr);
	};

	for_each_unit(fresh, [this](const Unit& u){
		for(const Definition* def: u.definitions)
		{
			const Definition* kept = get_definition(def->node);
			*disagreements += (!kept || kept->read!=def->read || kept->n_reads!=def->n_reads);
		}
	});
	for(const auto& f: fresh_reads)
	{
		auto k = kept_reads.find(f.first);
		const Read* first = get_read(static_cast<const VariableReference*>(f.first));
		if(k==kept_reads.end() || k->second.size()!=f.second.size() || first!=k->second.front())
		{
			++*disagreements;
			continue;
		}
		for(std::size_t i=0; i<f.second.size(); ++i)
			*disagreements += !same_read(*k->second[i], *f.second[i]);
	}
	for(const auto& v: fresh.initial_values)
	{
		const Definition* kept = get_definition(v.second.node);
		*disagreements += (!kept || kept->read!=v.second.read || kept->n_reads!=v.second.n_reads);
	}
}

void DefinitionFlow::walk_outside(std::vector<FunctionDeclaration*>& functions)
{
	take_back_hits(outside.hits);
	outside.hits.clear();
	release(outside);
	free_released();
	functions.clear();
	outside_functions = &functions;
	met_globals.clear();
	top_variables.clear();
	unit = &outside;
	keep_lists = false;
	n_read_chunks = 0;
	reach->set_hits(&outside.hits);
	for(NodePtr<Statement>& st: stage->content.body)
	{
		/* Functions, most of what stands here, are walked on their own.  No
		class derives from them, and the address of the type's record is
		enough: where it differs, the visit below serves as well. */
		if(&typeid(*st)==&typeid(FunctionDeclaration))
		{
			FunctionDeclaration& func = static_cast<FunctionDeclaration&>(*st);
			if(!func.body.body.empty())
				functions.push_back(&func);
		}
		else
			st->visit(*this);
	}
	add_hits(outside.hits);
	outside_functions = nullptr;

	keep_reads(outside);
	index(outside);
	unit = nullptr;
}

void DefinitionFlow::walk_body(FunctionDeclaration& func, Body& b)
{
	body = &b;
	current_function = &func;
	reach->begin_function(func);
	if(func.body.body.size()<min_units)
		walk_whole(b);
	else
		walk_units(func, b);
	current_function = nullptr;
	// What the body's locals hold at its end reaches nothing more.
	for(Statement* var: function_locals)
		reach->retire(var);
	function_locals.clear();
	handed_back.resize(n_global_handed);
	reach->end_function();
	free_released();
	b.pending = false;
	body = nullptr;
}

void DefinitionFlow::walk_whole(Body& b)
{
	// A short body is walked whole: its statements would gain little from units.
	take_back_hits(b.end.hits);
	b.end.hits.clear();
	for(Unit* u: b.units)
	{
		drop(*u);
		free_unit(u);
	}
	b.units.clear();
	b.n_stopping = 0;
	b.statements.clear();
	b.units_by_statement.clear();
	b.unsettled.clear();
	b.all_unsettled = false;
	b.callees.clear();
	Unit whole = take_unit();
	walk_unit(whole, nullptr, &b.parameters, WHOLE);
	give_back(b.parameters);
	b.parameters = std::move(whole);
	// Its walk goes when a callee changes, as a long body's units do.
	add_callees(b, b.parameters);
	b.handed.clear();
}

void DefinitionFlow::walk_units(FunctionDeclaration& func, Body& b)
{
	old_parameters = b.parameters.definitions;
	Unit parameters = take_unit();
	walk_unit(parameters, nullptr, &b.parameters, PARAMETERS);
	// Counted with the units', as they were when the body was walked whole.
	remove_callees(b, b.parameters);
	give_back(b.parameters);
	b.parameters = std::move(parameters);
	add_callees(b, b.parameters);
	// The body starts as before when its parameters are the same.
	bool same_start = (b.parameters.definitions==old_parameters);
	std::vector<Statement*>& handed = handed_now;
	handed.clear();
	for(const ReachingDefinitions::Variable* var: handed_back)
		handed.push_back(var->declaration);
	bool handed_changed = (handed!=b.handed);
	b.handed.swap(handed);

	/* Most statements stay where they were: those at the start and at the
	end that did are paired in step, those between through the index. */
	std::vector<Unit*>& old = b.units;
	const std::vector<Statement*>& old_statements = b.statements;
	old_units = &old;
	std::size_t m = old.size();
	NodeList<Statement>& list = func.body.body;
	std::size_t n = list.size();
	std::size_t head = 0;
	auto it = list.begin();
	for(; head<n && head<m && it->get()==old_statements[head]; ++it)
		++head;
	// Where no statement came or went, every one is in step at both ends.
	std::size_t tail = (head==n && n==m ? n : 0);
	for(auto r=list.rbegin(); tail<n-head && tail<m-head && r->get()==old_statements[m-1-tail]; ++r)
		++tail;
	++match_stamp;
	std::vector<Statement*>& middle = middle_statements;
	std::vector<Unit*>& matched = matched_units;
	middle.clear();
	matched.clear();
	for(std::size_t i=head; i+tail<n; ++i, ++it)
	{
		Unit* u = b.units_by_statement.find(it->get());
		if(u)
			u->stamp = match_stamp;
		middle.push_back(it->get());
		matched.push_back(u);
	}

	/* The statements at the start that stay as they were find what they
	found before: they are not walked again, and the first later walk that
	meets one of their variables takes it as they left it.  Those at the end
	may be too once what reaches them is as before. */
	std::size_t first = (same_start ? head : 0);
	std::size_t aligned = (same_start ? n-tail : n);
	if(same_start && (b.all_unsettled || handed_changed || calls_changed(b)))
	{
		auto keeps = [this, handed_changed](const Unit* u){ return u->settled && !(u->exits && handed_changed) && !calls_changed(*u); };
		std::size_t kept = 0;
		while(kept<first && keeps(old[kept]))
			++kept;
		first = kept;
		for(std::size_t i=n; i-->n-tail; )
			if(!keeps(old[i+m-n]))
			{
				aligned = i+1;
				break;
			}
	}
	else if(same_start)
		for(const Unit* u: b.unsettled)
		{
			std::size_t j = std::find(old_statements.begin(), old_statements.end(), u->statement)-old_statements.begin();
			first = std::min(first, j);
			if(j+tail>=m)
				aligned = std::max(aligned, j+n-m+1);
		}
	aligned = std::max(aligned, first+std::max(n, m)-m);
	n_prefix = first;
	prefix_indexed = false;
	touch_indexed = false;
	touch_scans = 0;
	materialized.clear();

	std::vector<Unit*>& order = unit_order;
	std::vector<Statement*>& order_st = order_statements;
	order.clear();
	order_st.clear();
	rewalked.clear();
	added_units.clear();
	std::size_t end = n;
	for(std::size_t i=first; i<n; ++i)
	{
		if(i>=aligned && converged(order, i+m-n))
		{
			end = i;
			break;
		}
		Unit* prev;
		Statement* st;
		if(i<head || i>=n-tail)
		{
			prev = old[i<head ? i : i+m-n];
			st = old_statements[i<head ? i : i+m-n];
		}
		else
		{
			prev = matched[i-head];
			st = middle[i-head];
		}
		order_st.push_back(st);
		if(prev && replay(*prev, handed_changed))
			order.push_back(prev);
		else
		{
			Unit* fresh = new_unit();
			walk_unit(*fresh, st, prev, STATEMENT);
			order.push_back(fresh);
			if(prev)
				rewalked.push_back({ prev, fresh });
			else
				added_units.push_back(fresh);
		}
	}

	if(end==n)
	{
		take_back_hits(b.end.hits);
		b.end.hits.clear();
		unit = &b.end;
		keep_lists = false;
		reach->set_hits(&b.end.hits);
		read_handed_back();
		add_hits(b.end.hits);
		unit = nullptr;
	}
	commit_units(b, n, head, tail, first, end);
	old_units = nullptr;
	n_prefix = 0;
}

void DefinitionFlow::commit_units(Body& b, std::size_t n, std::size_t head, std::size_t tail, std::size_t first, std::size_t end)
{
	std::vector<Unit*>& old = b.units;
	std::size_t m = old.size();
	// The statements gone take their reads with them.
	for(std::size_t j=head; j+tail<m; ++j)
		if(old[j]->stamp!=match_stamp)
		{
			Unit* u = old[j];
			b.n_stopping -= u->stops;
			drop(*u);
			remove_callees(b, *u);
			b.units_by_statement.erase(u->statement, u);
			free_unit(u);
		}
	// A unit walked again takes its place, with what the walk found.
	bool moved = (head<n || n!=m);
	if(moved)
	{
		std::size_t r = 0;
		for(Unit*& u: unit_order)
			if(r<rewalked.size() && u==rewalked[r].fresh)
				u = rewalked[r++].unit;
	}
	for(const Rewalked& w: rewalked)
	{
		remove_callees(b, *w.unit);
		add_callees(b, *w.fresh);
		b.n_stopping += w.fresh->stops;
		b.n_stopping -= w.unit->stops;
		std::swap(*w.unit, *w.fresh);
		free_unit(w.fresh);
	}
	for(Unit* u: added_units)
	{
		add_callees(b, *u);
		b.n_stopping += u->stops;
		b.units_by_statement.insert(u->statement, u);
	}
	if(moved)
	{
		// Only the units between the kept start and end change places.
		replace_range(old, first, end+m-n, unit_order);
		replace_range(b.statements, first, end+m-n, order_statements);
	}
	b.unsettled.clear();
	b.all_unsettled = false;
}

bool DefinitionFlow::converged(const std::vector<Unit*>& order, std::size_t q)
{
	/* The units from q on find what they found before if every variable
	that one of them meets, or that the body hands back, holds what it held
	there before.  Only those that the walk from the kept start changed, or
	that the units it took the place of changed, may differ. */
	std::vector<Unit*>& old = *old_units;
	std::vector<Statement*>& changed = changed_variables;
	changed.clear();
	for(const Unit* u: order)
		for(const VariableList& e: u->exit)
			changed.push_back(e.variable);
	for(std::size_t j=n_prefix; j<q; ++j)
		for(const VariableList& e: old[j]->exit)
			changed.push_back(e.variable);
	for(Statement* decl: changed)
	{
		ReachingDefinitions::Variable& var = reach->get_variable(decl);
		materialize(var);
		std::size_t count;
		Definition* const* now = reach->get_reaching(var, count);
		const Unit* in = nullptr;
		const VariableList* e = find_old_exit(decl, q, in);
		if(e && count==e->end-e->begin && std::equal(now, now+count, in->lists.begin()+e->begin))
			continue;
		if(std::find(body->handed.begin(), body->handed.end(), decl)!=body->handed.end())
			return false;
		if(!touch_indexed && touch_scans<2)
		{
			// Mostly a unit close by meets it: a search is cheaper than the index.
			++touch_scans;
			for(std::size_t j=q; j<old.size(); ++j)
				for(const VariableList& t: old[j]->entry)
					if(t.variable==decl)
						return false;
			continue;
		}
		if(!touch_indexed)
		{
			// The last unit that meets each variable: later ones take the
			// place of earlier ones.
			last_touch.clear();
			for(std::size_t j=q; j<old.size(); ++j)
				for(const VariableList& t: old[j]->entry)
					last_touch.insert(t.variable, &old[j]);
			touch_indexed = true;
		}
		Unit* const* touch = last_touch.find(decl);
		if(touch && touch>=old.data()+q)
			return false;
	}
	return true;
}

const DefinitionFlow::VariableList* DefinitionFlow::find_old_exit(const Statement* decl, std::size_t q, const Unit*& in)
{
	std::vector<Unit*>& old = *old_units;
	for(std::size_t j=q; j-->n_prefix; )
		for(const VariableList& e: old[j]->exit)
			if(e.variable==decl)
			{
				in = old[j];
				return &e;
			}
	if(!n_prefix)
		return nullptr;
	if(!prefix_indexed)
	{
		// The last change of each variable in the kept start: later ones
		// take the place of earlier ones.
		prefix_exits.clear();
		prefix_index.clear();
		for(std::size_t j=0; j<n_prefix; ++j)
			for(const VariableList& e: old[j]->exit)
				prefix_exits.push_back({ old[j], &e });
		for(ExitRef& r: prefix_exits)
			prefix_index.insert(r.list->variable, &r);
		prefix_indexed = true;
	}
	const ExitRef* r = prefix_index.find(decl);
	if(!r)
		return nullptr;
	in = r->unit;
	return r->list;
}

void DefinitionFlow::materialize(ReachingDefinitions::Variable& var)
{
	if(!n_prefix || materialized.count(var.declaration))
		return;
	materialized.insert(var.declaration);
	const Unit* in = nullptr;
	if(const VariableList* e = find_old_exit(var.declaration, n_prefix, in))
		reach->start_from(var, in->lists.data()+e->begin, in->lists.data()+e->end);
}

void DefinitionFlow::walk_unit(Unit& u, Statement* st, Unit* prev, Walked what)
{
	if(prev)
		take_back_hits(prev->hits);
	u.statement = st;
	unit = &u;
	// Nothing outside a body walked whole sees its definitions.
	previous = (what==WHOLE ? nullptr : prev);
	previous_next = 0;
	previous_indexed = false;
	keep_lists = (what==STATEMENT);
	++unit_stamp;
	met.clear();
	n_read_chunks = 0;
	reach->set_hits(&u.hits);
	if(st)
		st->visit(*this);
	else
	{
		in_parameters = true;
		for(NodePtr<VariableDeclaration>& p: current_function->parameters)
			p->visit(*this);
		in_parameters = false;
	}
	if(what==WHOLE)
	{
		for(NodePtr<Statement>& s: current_function->body.body)
			s->visit(*this);
		read_handed_back();
	}

	// The variables it changed, as they are at its end.
	for(std::size_t i=0; i<met.size(); ++i)
	{
		const VariableList& e = u.entry[i];
		std::size_t n;
		Definition* const* now = reach->get_reaching(*met[i], n);
		if(n!=e.end-e.begin || !std::equal(now, now+n, u.lists.begin()+e.begin))
		{
			std::uint32_t begin = u.lists.size();
			u.lists.insert(u.lists.end(), now, now+n);
			u.exit.push_back({ met[i]->declaration, begin, static_cast<std::uint32_t>(u.lists.size()) });
		}
	}
	keep_reads(u);
	index(u);
	add_hits(u.hits);
	if(prev)
		release(*prev);
	previous = nullptr;
	unit = nullptr;
}

bool DefinitionFlow::replay(const Unit& u, bool handed_changed)
{
	if(!u.settled || (u.exits && handed_changed) || calls_changed(u))
		return false;
	met.clear();
	for(const VariableList& e: u.entry)
	{
		ReachingDefinitions::Variable& var = reach->get_variable(e.variable);
		materialize(var);
		std::size_t n;
		Definition* const* now = reach->get_reaching(var, n);
		if(n!=e.end-e.begin || !std::equal(now, now+n, u.lists.begin()+e.begin))
			return false;
		met.push_back(&var);
	}
	// What it changed is among what it met, in the same order.
	std::size_t i = 0;
	for(const VariableList& e: u.exit)
	{
		while(met[i]->declaration!=e.variable)
			++i;
		reach->assign(*met[i], u.lists.data()+e.begin, u.lists.data()+e.end);
	}
	function_locals.insert(function_locals.end(), u.locals.begin(), u.locals.end());
	return true;
}

void DefinitionFlow::add_hits(const std::vector<Hit>& hits)
{
	for(const Hit& h: hits)
	{
		++h.definition->n_marks;
		h.definition->n_reads += h.counted;
		h.definition->read = true;
	}
}

void DefinitionFlow::take_back_hits(const std::vector<Hit>& hits)
{
	for(const Hit& h: hits)
	{
		--h.definition->n_marks;
		h.definition->n_reads -= h.counted;
		h.definition->read = (h.definition->n_marks>0);
	}
}

void DefinitionFlow::keep_reads(Unit& u)
{
	for(std::size_t i=0; i<n_read_chunks; ++i)
		for(const ReadRecord& r: reads[i])
		{
			ReadRecord* kept;
			if(!spare_reads.empty())
			{
				kept = spare_reads.back();
				spare_reads.pop_back();
			}
			else
			{
				kept = &read_pool.next();
			}
			*kept = r;
			u.reads.push_back(kept);
		}
}

void DefinitionFlow::index(const Unit& u)
{
	for(Definition* def: u.definitions)
		definition_index.insert(def->node, def);
	// A reference read in parts has a record for each; the first serves.
	for(auto i=u.reads.rbegin(); i!=u.reads.rend(); ++i)
		read_index.insert((*i)->node, *i);
}

void DefinitionFlow::rebuild_index()
{
	// Entries of what was let go pile up otherwise.
	definition_index.clear();
	read_index.clear();
	for(auto& v: initial_values)
		definition_index.insert(v.second.node, &v.second);
	index(outside);
	for(const auto& b: bodies)
	{
		index(b.second.parameters);
		for(const Unit* u: b.second.units)
			index(*u);
	}
}

void DefinitionFlow::drop(Unit& u)
{
	take_back_hits(u.hits);
	release(u);
}

void DefinitionFlow::free_released()
{
	spare_definitions.insert(spare_definitions.end(), released.begin(), released.end());
	released.clear();
}

void DefinitionFlow::release(Unit& u)
{
	// What the index still holds of them no longer answers for their nodes.
	for(Definition* def: u.definitions)
		if(def)
		{
			def->node = nullptr;
			released.push_back(def);
		}
	u.definitions.clear();
	for(ReadRecord* r: u.reads)
	{
		r->node = nullptr;
		spare_reads.push_back(r);
	}
	u.reads.clear();
}

DefinitionFlow::Definition* DefinitionFlow::make_definition(const Node* node)
{
	if(!body)
		return nullptr;
	Definition* def = nullptr;
	if(previous)
	{
		// A statement walked again mostly makes the same definitions in the same order.
		std::vector<Definition*>& defs = previous->definitions;
		while(previous_next<defs.size() && !defs[previous_next])
			++previous_next;
		std::size_t i = previous_next;
		if(i<defs.size() && defs[i]->node==node)
			++previous_next;
		else
		{
			if(!previous_indexed)
			{
				previous_index.clear();
				for(Definition*& d: defs)
					if(d)
						previous_index.insert(d->node, &d);
				previous_indexed = true;
			}
			Definition** found = previous_index.find(node);
			i = (found ? found-defs.data() : defs.size());
		}
		if(i<defs.size() && defs[i])
		{
			def = defs[i];
			defs[i] = nullptr;
		}
	}
	if(!def && !spare_definitions.empty())
	{
		def = spare_definitions.back();
		spare_definitions.pop_back();
		*def = Definition();
	}
	else if(!def)
	{
		def = &definition_pool.next();
		*def = Definition();
	}
	unit->definitions.push_back(def);
	return def;
}

void DefinitionFlow::forget(const Node* func)
{
	auto i = bodies.find(func);
	if(i==bodies.end())
		return;
	Body& b = i->second;
	for(Unit* u: b.units)
		u->settled = false;
	b.all_unsettled = true;
	b.pending = true;
}

void DefinitionFlow::forget_statements(const Node* func, const StatementSet& changed)
{
	auto i = bodies.find(func);
	if(i==bodies.end())
		return;
	Body& b = i->second;
	for(const Statement* st: changed)
		if(Unit* u = b.units_by_statement.find(st))
			if(u->settled)
			{
				u->settled = false;
				b.unsettled.push_back(u);
			}
	b.pending = true;
}

void DefinitionFlow::forget_all()
{
	bodies.clear();
	body_exits.clear();
	for(Unit& u: unit_store)
		give_back(u);
	unit_store.clear();
	free_units.clear();
	globals.clear();
	initial_values.clear();
	give_back(outside);
	definition_index.clear();
	read_index.clear();
	definition_pool.clear();
	spare_definitions.clear();
	read_pool.clear();
	spare_reads.clear();
}

const DefinitionFlow::Definition* DefinitionFlow::get_definition(const Node* node) const
{
	const Definition* def = definition_index.find(node);
	return (def && def->node==node ? def : nullptr);
}

const DefinitionFlow::Read* DefinitionFlow::get_read(const VariableReference* node) const
{
	const ReadRecord* r = read_index.find(node);
	return (r && r->node==node ? &r->read : nullptr);
}

} // namespace SL
} // namespace GL
} // namespace Qor
