#include "gl/sl/analysis/definition_flow.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include "gl/sl/operator.h"
#include "gl/sl/pointer_set.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** The chain index of a subscript that is not known. */
const unsigned unknown_element_index = 63;

bool is_token(const Operator* oper, const char* token)
{
	return oper && oper->token[0]==token[0] && !std::strcmp(oper->token, token);
}

bool starts_with(const std::string& s, const char* prefix)
{
	return !s.compare(0, std::strlen(prefix), prefix);
}

} // namespace

/** Finds in a function what ends its invocation's part where it stands: a
discard, or a call that emits, discards or does what is not known. */
class DefinitionFlow::ExitFinder: private TraversingVisitor
{
private:
	DefinitionFlow& flow;
	bool found = false;

public:
	explicit ExitFinder(DefinitionFlow& f): flow(f) { }

	bool apply(const FunctionDeclaration& func)
	{
		const_cast<FunctionDeclaration&>(func).body.visit(*this);
		return found;
	}

private:
	using TraversingVisitor::visit;
	void visit(NodePtr<Expression>& expr) override
	{
		if(!found)
			expr->visit(*this);
	}

	void visit(FunctionCall& call) override
	{
		if(flow.is_exit(call))
			found = true;
		else
			TraversingVisitor::visit(call);
	}

	void visit(Jump& jump) override
	{
		if(jump.keyword=="discard")
			found = true;
	}
};

template<typename T>
std::size_t DefinitionFlow::NodeIndex<T>::slot(const Node* node) const
{
	std::size_t mask = slots.size()-1;
	std::size_t i = pointer_hash(node)>>(64-bits);
	while(slots[i].first && slots[i].first!=node)
		i = (i+1)&mask;
	return i;
}

template<typename T>
T* DefinitionFlow::NodeIndex<T>::find(const Node* node) const
{
	return (slots.empty() ? nullptr : slots[slot(node)].second);
}

template<typename T>
void DefinitionFlow::NodeIndex<T>::insert(const Node* node, T* value)
{
	if((n_entries+1)*2>slots.size())
	{
		std::vector<std::pair<const Node*, T*>> old(std::max<std::size_t>(slots.size()*2, 64));
		std::swap(old, slots);
		for(bits=0; (std::size_t(1)<<bits)<slots.size(); ++bits) ;
		for(const auto& e: old)
			if(e.first)
				slots[slot(e.first)] = e;
	}
	std::pair<const Node*, T*>& entry = slots[slot(node)];
	if(!entry.first)
		++n_entries;
	entry = { node, value };
}

template<typename T>
void DefinitionFlow::NodeIndex<T>::erase(const Node* node, const T* value)
{
	if(slots.empty())
		return;
	std::size_t i = slot(node);
	if(slots[i].second!=value || !value)
		return;
	// Entries further on that passed this slot on their way move back.
	std::size_t mask = slots.size()-1;
	for(std::size_t j=(i+1)&mask; slots[j].first; j=(j+1)&mask)
	{
		std::size_t home = pointer_hash(slots[j].first)>>(64-bits);
		bool passed = (i<j ? (home<=i || home>j) : (home<=i && home>j));
		if(passed)
		{
			slots[i] = slots[j];
			i = j;
		}
	}
	slots[i] = { nullptr, nullptr };
	--n_entries;
}

template<typename T>
void DefinitionFlow::NodeIndex<T>::clear()
{
	if(n_entries)
		std::fill(slots.begin(), slots.end(), std::pair<const Node*, T*>(nullptr, nullptr));
	n_entries = 0;
}

void DefinitionFlow::Unit::clear()
{
	statement = nullptr;
	definitions.clear();
	reads.clear();
	hits.clear();
	entry.clear();
	exit.clear();
	lists.clear();
	locals.clear();
	callees.clear();
	exits = false;
	settled = true;
}

DefinitionFlow::Body::~Body()
{
	give_back(parameters);
	give_back(end);
	for(Unit& u: units)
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
	find_walked(functions);
	for(FunctionDeclaration* func: functions)
		if(walked.count(func))
			walk_body(*func, bodies[func]);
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
	walked.clear();
	if(disagreements)
		count_disagreements(s);
}

void DefinitionFlow::count_disagreements(Stage& s)
{
	DefinitionFlow fresh;
	fresh.apply(s);
	auto compare = [this, &fresh](const Unit& u){
		for(const Definition* def: u.definitions)
		{
			const Definition* kept = get_definition(def->node);
			*disagreements += (!kept || kept->read!=def->read || kept->n_reads!=def->n_reads);
		}
		for(const ReadRecord* r: u.reads)
		{
			const Read* kept = get_read(r->node);
			// A reference read in parts answers with its first record.
			if(fresh.get_read(r->node)!=&r->read)
				continue;
			*disagreements += (!kept || kept->several!=r->read.several
				|| (kept->only ? kept->only->node : nullptr)!=(r->read.only ? r->read.only->node : nullptr));
		}
	};
	for(const auto& b: fresh.bodies)
	{
		compare(b.second.parameters);
		for(const Unit& u: b.second.units)
			compare(u);
	}
	compare(fresh.outside);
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
		st->visit(*this);
	add_hits(outside.hits);
	outside_functions = nullptr;

	keep_reads(outside);
	index(outside);
	unit = nullptr;
}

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

void DefinitionFlow::find_walked(const std::vector<FunctionDeclaration*>& functions)
{
	PointerSet<const Node*> listed;
	for(const FunctionDeclaration* func: functions)
	{
		listed.insert(func);
		auto i = bodies.find(func);
		if(i==bodies.end() || i->second.pending)
			walked.insert(func);
	}
	for(auto i=bodies.begin(); i!=bodies.end(); )
	{
		if(listed.count(i->first))
		{
			++i;
			continue;
		}
		// A deleted body's reads of the initial values go with it.
		Body& gone = i->second;
		take_back_hits(gone.end.hits);
		drop(gone.parameters);
		for(Unit& u: gone.units)
			drop(u);
		i = bodies.erase(i);
	}

	// What a call does changes with its callee, and so may the caller's walk.
	for(bool again=true; again; )
	{
		again = false;
		for(const auto& b: bodies)
			if(!walked.count(b.first) && std::any_of(b.second.units.begin(), b.second.units.end(), [this](const Unit& u){ return calls_walked(u); }))
			{
				walked.insert(b.first);
				again = true;
			}
	}
}

bool DefinitionFlow::calls_walked(const Unit& u) const
{
	return std::any_of(u.callees.begin(), u.callees.end(), [this](const Node* f){ return walked.count(f); });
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
	for(Unit& u: b.units)
	{
		drop(u);
		give_back(u);
	}
	b.units.clear();
	Unit whole = take_unit();
	walk_unit(whole, nullptr, &b.parameters, WHOLE);
	give_back(b.parameters);
	b.parameters = std::move(whole);
	b.handed.clear();
}

void DefinitionFlow::walk_units(FunctionDeclaration& func, Body& b)
{
	std::vector<Unit>& old = previous_units;
	old.clear();
	old.swap(b.units);
	old_units = &old;

	std::vector<Definition*> old_parameters = b.parameters.definitions;
	Unit parameters = take_unit();
	walk_unit(parameters, nullptr, &b.parameters, PARAMETERS);
	give_back(b.parameters);
	b.parameters = std::move(parameters);
	// The body starts as before when its parameters are the same.
	bool same_start = (b.parameters.definitions==old_parameters);
	std::vector<Statement*> handed;
	for(const ReachingDefinitions::Variable* var: handed_back)
		handed.push_back(var->declaration);
	bool handed_changed = (handed!=b.handed);
	b.handed.swap(handed);

	std::vector<Statement*>& statements = body_statements;
	statements.clear();
	for(const NodePtr<Statement>& st: func.body.body)
		statements.push_back(st.get());
	std::size_t n = statements.size();
	std::size_t m = old.size();
	std::vector<Unit*>& matched = matched_units;
	std::vector<char>& taken = taken_units;
	matched.clear();
	taken.assign(m, false);
	match_units(statements, matched, taken);
	auto keeps = [this, handed_changed](const Unit* u){ return u && u->settled && !(u->exits && handed_changed) && !calls_walked(*u); };

	/* The statements at the start that stay as they were find what they
	found before: they are not walked again, and the first later walk that
	meets one of their variables takes it as they left it. */
	std::size_t first = 0;
	if(same_start)
		while(first<n && first<m && matched[first]==&old[first] && keeps(matched[first]))
			++first;
	n_prefix = first;
	prefix_indexed = false;
	touch_indexed = false;
	materialized.clear();
	// Those at the end may be too once what reaches them is as before.
	std::size_t aligned = n;
	while(same_start && aligned>first && aligned+m>n+first && matched[aligned-1]==&old[aligned-1+m-n] && keeps(matched[aligned-1]))
		--aligned;

	std::vector<Unit*>& order = unit_order;
	order.clear();
	std::vector<char>& kept = kept_units;
	kept.assign(m, false);
	std::vector<Unit>& fresh = fresh_units;
	fresh.clear();
	fresh.reserve(n);
	for(std::size_t i=0; i<first; ++i)
	{
		order.push_back(&old[i]);
		kept[i] = true;
	}
	bool end_kept = false;
	for(std::size_t i=first; i<n; ++i)
	{
		if(i>=aligned && converged(order, i+m-n))
		{
			for(std::size_t j=i+m-n; j<m; ++j)
			{
				order.push_back(&old[j]);
				kept[j] = true;
			}
			end_kept = true;
			break;
		}
		Unit* prev = matched[i];
		if(prev && replay(*prev, handed_changed))
		{
			order.push_back(prev);
			kept[prev-old.data()] = true;
		}
		else
		{
			fresh.emplace_back(take_unit());
			walk_unit(fresh.back(), statements[i], prev, STATEMENT);
			order.push_back(&fresh.back());
		}
	}

	if(!end_kept)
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

	// The statements gone take their reads with them.
	for(std::size_t i=0; i<m; ++i)
		if(!taken[i])
		{
			take_back_hits(old[i].hits);
			release(old[i]);
		}
	b.units.reserve(order.size());
	for(Unit* u: order)
		b.units.push_back(std::move(*u));
	for(std::size_t i=0; i<m; ++i)
		if(!kept[i])
			give_back(old[i]);
	old.clear();
	fresh.clear();
	old_units = nullptr;
	n_prefix = 0;
}

void DefinitionFlow::match_units(const std::vector<Statement*>& statements, std::vector<Unit*>& matched, std::vector<char>& taken)
{
	std::vector<Unit>& old = *old_units;
	std::size_t next = 0;
	bool indexed = false;
	for(const Statement* st: statements)
	{
		// Most statements stay in their order.
		std::size_t i = next;
		if(i>=old.size() || taken[i] || old[i].statement!=st)
		{
			if(!indexed)
			{
				units_by_statement.clear();
				for(Unit& u: old)
					units_by_statement.insert(u.statement, &u);
				indexed = true;
			}
			Unit* found = units_by_statement.find(st);
			i = (found ? found-old.data() : old.size());
		}
		if(i<old.size() && !taken[i])
		{
			matched.push_back(&old[i]);
			taken[i] = true;
			next = i+1;
		}
		else
			matched.push_back(nullptr);
	}
}

bool DefinitionFlow::converged(const std::vector<Unit*>& order, std::size_t q)
{
	/* The units from q on find what they found before if every variable
	that one of them meets, or that the body hands back, holds what it held
	there before.  Only those that the walk from the kept start changed, or
	that the units it took the place of changed, may differ. */
	std::vector<Unit>& old = *old_units;
	std::vector<Statement*>& changed = changed_variables;
	changed.clear();
	for(std::size_t i=n_prefix; i<order.size(); ++i)
		for(const VariableList& e: order[i]->exit)
			changed.push_back(e.variable);
	for(std::size_t j=n_prefix; j<q; ++j)
		for(const VariableList& e: old[j].exit)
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
		if(!touch_indexed)
		{
			// The last unit that meets each variable: later ones take the
			// place of earlier ones.
			last_touch.clear();
			for(std::size_t j=q; j<old.size(); ++j)
				for(const VariableList& t: old[j].entry)
					last_touch.insert(t.variable, &old[j]);
			touch_indexed = true;
		}
		const Unit* touch = last_touch.find(decl);
		if(touch && touch>=old.data()+q)
			return false;
	}
	return true;
}

const DefinitionFlow::VariableList* DefinitionFlow::find_old_exit(const Statement* decl, std::size_t q, const Unit*& in)
{
	std::vector<Unit>& old = *old_units;
	for(std::size_t j=q; j-->n_prefix; )
		for(const VariableList& e: old[j].exit)
			if(e.variable==decl)
			{
				in = &old[j];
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
			for(const VariableList& e: old[j].exit)
				prefix_exits.push_back({ &old[j], &e });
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
	if(!u.settled || (u.exits && handed_changed) || calls_walked(u))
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
				read_pool.emplace_back();
				kept = &read_pool.back();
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
		for(const Unit& u: b.second.units)
			index(u);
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
		definition_pool.emplace_back();
		def = &definition_pool.back();
	}
	unit->definitions.push_back(def);
	return def;
}

void DefinitionFlow::forget(const Node* func)
{
	auto i = bodies.find(func);
	if(i==bodies.end())
		return;
	for(Unit& u: i->second.units)
		u.settled = false;
	i->second.pending = true;
}

void DefinitionFlow::forget_statements(const Node* func, const StatementSet& settled)
{
	auto i = bodies.find(func);
	if(i==bodies.end())
		return;
	for(Unit& u: i->second.units)
		if(!settled.count(u.statement))
			u.settled = false;
	i->second.pending = true;
}

void DefinitionFlow::forget_all()
{
	bodies.clear();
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

bool DefinitionFlow::hands_back(const VariableDeclaration& var, const Stage& stage, bool parameter)
{
	if(parameter)
		return is_output_parameter(var);
	if(var.interface.empty())
		return false;
	if(var.interface=="out")
	{
		bool builtin = (starts_with(var.name, "gl_") || (var.block_declaration && starts_with(var.block_declaration->block_name, "gl_")));
		return (stage.type==Stage::FRAGMENT || var.linked_declaration || builtin);
	}
	// Other invocations see buffers and shared variables.
	return (var.interface=="buffer" || var.interface=="shared");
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

ReachingDefinitions::Variable& DefinitionFlow::meet(Statement* decl)
{
	ReachingDefinitions::Variable& var = reach->get_variable(decl);
	meet(var);
	return var;
}

void DefinitionFlow::meet(ReachingDefinitions::Variable& var)
{
	if(var.walker_stamp==unit_stamp)
		return;
	var.walker_stamp = unit_stamp;
	materialize(var);
	if(!keep_lists)
		return;
	met.push_back(&var);
	std::size_t n;
	Definition* const* now = reach->get_reaching(var, n);
	std::uint32_t begin = unit->lists.size();
	unit->lists.insert(unit->lists.end(), now, now+n);
	unit->entry.push_back({ var.declaration, begin, static_cast<std::uint32_t>(unit->lists.size()) });
}

DefinitionFlow::ReadRecord& DefinitionFlow::next_read()
{
	if(!n_read_chunks || reads[n_read_chunks-1].size()==reads[n_read_chunks-1].capacity())
	{
		if(n_read_chunks==reads.size())
		{
			std::size_t size = (reads.empty() ? 64 : std::min<std::size_t>(reads.back().capacity()*2, 4096));
			reads.emplace_back();
			reads.back().reserve(size);
		}
		reads[n_read_chunks++].clear();
	}
	std::vector<ReadRecord>& chunk = reads[n_read_chunks-1];
	chunk.emplace_back();
	return chunk.back();
}

void DefinitionFlow::read(const Assignment::Target& target)
{
	if(write_only || !target.declaration)
		return;
	ReachingDefinitions::Variable& var = meet(target.declaration);
	ReadRecord& r = next_read();
	r.node = r_root;
	reach->count_read(var, target, &r.read);
}

void DefinitionFlow::define(const Assignment::Target& target, Node* node)
{
	reach->define(meet(target.declaration), target, node, true, make_definition(node));
}

void DefinitionFlow::note_callee(const FunctionCall& call)
{
	if(unit && !call.constructor && call.declaration && call.declaration->definition)
		unit->callees.push_back(call.declaration->definition);
}

void DefinitionFlow::read_handed_back()
{
	if(unit)
		unit->exits = true;
	for(ReachingDefinitions::Variable* var: handed_back)
	{
		meet(*var);
		reach->read_all(*var);
	}
}

void DefinitionFlow::visit_read(NodePtr<Expression>& expr)
{
	bool saved_composite = composite;
	bool saved_write = write_only;
	composite = false;
	write_only = false;
	visit(expr);
	composite = saved_composite;
	write_only = saved_write;
	r_target = Assignment::Target();
}

void DefinitionFlow::visit_target(NodePtr<Expression>& expr, bool read_too)
{
	bool saved_composite = composite;
	bool saved_write = write_only;
	composite = false;
	write_only = !read_too;
	visit(expr);
	composite = saved_composite;
	write_only = saved_write;
}

void DefinitionFlow::visit(VariableReference& ref)
{
	r_target = Assignment::Target(ref.declaration);
	r_root = &ref;
	// In an access chain the whole chain is read.
	if(!composite)
		read(r_target);
}

void DefinitionFlow::visit_access(Expression& left, Assignment::Target::ChainType kind, unsigned i)
{
	bool outer = composite;
	r_target = Assignment::Target();
	composite = true;
	left.visit(*this);
	composite = outer;
	if(r_target.declaration)
	{
		r_target.add_to_chain(kind, i);
		if(!outer)
			read(r_target);
	}
}

void DefinitionFlow::visit(MemberAccess& access)
{
	visit_access(*access.left, Assignment::Target::MEMBER, access.index);
}

void DefinitionFlow::visit(Swizzle& swizzle)
{
	// A swizzle of a swizzle reads nothing the vector's own step does not.
	visit_access(get_swizzled(swizzle), Assignment::Target::SWIZZLE, get_swizzle_mask(swizzle));
}

void DefinitionFlow::visit(UnaryExpression& unary)
{
	if(is_increment(unary.oper))
	{
		visit_target(unary.expression, true);
		if(r_target.declaration)
			define(r_target, &unary);
	}
	else
		visit_read(unary.expression);
	r_target = Assignment::Target();
}

void DefinitionFlow::visit(BinaryExpression& binary)
{
	if(is_token(binary.oper, "["))
	{
		bool outer = composite;
		r_target = Assignment::Target();
		composite = true;
		visit(binary.left);
		Assignment::Target chain = r_target;
		const VariableReference* root = r_root;
		composite = outer;
		// The subscript is read even where the element is only written.
		visit_read(binary.right);
		r_target = chain;
		r_root = root;
		if(r_target.declaration)
		{
			r_target.add_to_chain(Assignment::Target::ARRAY, unknown_element_index);
			if(!outer)
				read(r_target);
		}
		return;
	}

	visit_read(binary.left);
	if(is_token(binary.oper, "&&") || is_token(binary.oper, "||"))
	{
		// The right operand may be skipped.
		reach->begin_branch();
		visit_read(binary.right);
		reach->else_branch();
		reach->end_branch();
	}
	else
		visit_read(binary.right);
}

void DefinitionFlow::visit(Assignment& assign)
{
	visit_target(assign.left, !is_token(assign.oper, "="));
	visit_read(assign.right);
	if(assign.target.declaration)
		define(assign.target, &assign);
	r_target = Assignment::Target();
}

void DefinitionFlow::visit(TernaryExpression& ternary)
{
	visit_read(ternary.condition);
	reach->begin_branch();
	visit_read(ternary.true_expr);
	reach->else_branch();
	visit_read(ternary.false_expr);
	reach->end_branch();
}

void DefinitionFlow::visit(FunctionCall& call)
{
	const FunctionDeclaration* func = (call.constructor ? nullptr : call.declaration);
	std::size_t first_written = pending_writes.size();
	for(std::size_t i=0; i<call.arguments.size(); ++i)
	{
		const VariableDeclaration* param = (func && i<func->parameters.size() ? func->parameters[i].get() : nullptr);
		if(param && is_output_parameter(*param))
		{
			visit_target(call.arguments[i], param->interface=="inout");
			if(r_target.declaration)
				pending_writes.emplace_back(r_target, call.arguments[i].get());
		}
		else
			visit_read(call.arguments[i]);
	}
	note_callee(call);
	if(is_exit(call))
		read_handed_back();
	// The arguments are written when the call returns.
	for(std::size_t i=first_written; i<pending_writes.size(); ++i)
		define(pending_writes[i].first, pending_writes[i].second);
	pending_writes.resize(first_written);
	r_target = Assignment::Target();
}

bool DefinitionFlow::is_exit(const FunctionCall& call)
{
	if(call.constructor)
		return false;
	if(!call.declaration)
		return true;
	const FunctionDeclaration* def = call.declaration->definition;
	// A built-in without a result is called for what it does: EmitVertex,
	// a barrier, an image store.
	if(!def)
		return call.declaration->return_type=="void";
	auto i = exiting_functions.find(def);
	if(i!=exiting_functions.end())
		return i->second;
	// Recursion is refused elsewhere; should it get here, assume the worst.
	exiting_functions[def] = true;
	bool exits = ExitFinder(*this).apply(*def);
	exiting_functions[def] = exits;
	return exits;
}

void DefinitionFlow::visit(StructDeclaration& strct)
{
	bool saved = in_struct;
	in_struct = true;
	TraversingVisitor::visit(strct);
	in_struct = saved;
}

void DefinitionFlow::visit(VariableDeclaration& var)
{
	bool saved_composite = composite;
	composite = false;
	TraversingVisitor::visit(var);
	composite = saved_composite;
	if(in_struct)
		return;

	bool handed = ((in_parameters || !current_function) && hands_back(var, *stage, in_parameters));
	if(current_function)
	{
		function_locals.push_back(&var);
		if(keep_lists)
			unit->locals.push_back(&var);
	}
	else
		top_variables.push_back(&var);
	// A top-level variable without a value has nothing to define.
	if(!current_function && !var.init_expression && !handed)
		return;
	ReachingDefinitions::Variable& reached = meet(&var);
	if(!current_function)
		met_globals.push_back({ &var, handed, static_cast<bool>(var.init_expression) });
	if(handed)
	{
		handed_back.push_back(&reached);
		if(!current_function)
			n_global_handed = handed_back.size();
	}
	if(!current_function)
	{
		if(var.init_expression)
			reach->initialize(reached, &var, &get_initial_value(var));
	}
	else if(var.init_expression)
		reach->initialize(reached, &var, make_definition(&var));
	else
		reach->define(reached, Assignment::Target(&var), &var, true, make_definition(&var));
}

void DefinitionFlow::visit(FunctionDeclaration& func)
{
	// Met outside the bodies, which are walked on their own.
	if(outside_functions && !func.body.body.empty())
		outside_functions->push_back(&func);
}

void DefinitionFlow::visit(Conditional& cond)
{
	visit_read(cond.condition);
	reach->begin_branch();
	cond.body.visit(*this);
	reach->else_branch();
	cond.else_body.visit(*this);
	reach->end_branch();
}

void DefinitionFlow::visit(Iteration& iter)
{
	reach->begin_loop();
	if(iter.init_statement)
		iter.init_statement->visit(*this);
	reach->begin_rounds();
	if(iter.condition)
		visit_read(iter.condition);
	iter.body.visit(*this);
	reach->end_round();
	if(iter.loop_expression)
		visit_read(iter.loop_expression);
	reach->end_loop();
}

void DefinitionFlow::visit(Return& ret)
{
	if(ret.expression)
		visit_read(ret.expression);
	read_handed_back();
}

void DefinitionFlow::visit(Jump& jump)
{
	if(jump.keyword=="break")
		reach->loop_break();
	else if(jump.keyword=="continue")
		reach->loop_continue();
	else if(jump.keyword=="discard")
		// Stores made before it stay.
		read_handed_back();
}

} // namespace SL
} // namespace GL
} // namespace Qor
