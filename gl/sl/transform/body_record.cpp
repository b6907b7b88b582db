#include "gl/sl/transform/body_record.h"
#include <algorithm>
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** Walks a function in the removal passes' order and notes what they look
for. */
class UseCollector: public TraversingVisitor
{
private:
	BodyRecord::Uses& uses;
	/** Neighbouring expressions mostly share a type. */
	Node* last_type = nullptr;

public:
	explicit UseCollector(BodyRecord::Uses& u): uses(u) { }

	using TraversingVisitor::visit;

	void visit(FunctionCall& call) override
	{
		TraversingVisitor::visit(call);
		if(call.declaration)
			uses.calls.push_back(call.declaration);
	}

	void visit(VariableDeclaration& var) override
	{
		add_type(var.type_declaration);
		TraversingVisitor::visit(var);
	}

	void visit(BasicTypeDeclaration&) override { uses.declares_types = true; }
	void visit(ImageTypeDeclaration&) override { uses.declares_types = true; }

	void visit(StructDeclaration& strct) override
	{
		uses.declares_types = true;
		TraversingVisitor::visit(strct);
	}

	void visit(NodePtr<Expression>& expr) override
	{
		if(expr->type!=last_type)
		{
			add_type(expr->type);
			last_type = expr->type;
		}
		expr->visit(*this);
	}

	// A function uses few types: a short list, each once.
	void add_type(Node* type)
	{
		if(type && std::find(uses.types.begin(), uses.types.end(), type)==uses.types.end())
			uses.types.push_back(type);
	}
};

/** Walks a statement for the names it mentions, as many times as it does. */
class MentionCollector: public TraversingVisitor
{
private:
	std::vector<std::string>& names;

public:
	// Room for the names of most statements at once, not four allocations.
	explicit MentionCollector(std::vector<std::string>& n): names(n) { names.reserve(8); }

	using TraversingVisitor::visit;

	void visit(VariableReference& ref) override { names.push_back(ref.name); }

	void visit(FunctionCall& call) override
	{
		names.push_back(call.name);
		TraversingVisitor::visit(call);
	}

	void visit(VariableDeclaration& var) override
	{
		names.push_back(var.type);
		TraversingVisitor::visit(var);
	}
};

template<typename T>
void add_count(std::unordered_map<T, unsigned>& counts, const T& key, int step)
{
	if(step>0)
		++counts[key];
	else
	{
		auto i = counts.find(key);
		if(!--i->second)
			counts.erase(i);
	}
}

template<typename T>
void add_count(std::vector<std::pair<T, unsigned>>& counts, T key, int step)
{
	auto i = std::find_if(counts.begin(), counts.end(), [key](const std::pair<T, unsigned>& c){ return c.first==key; });
	if(step>0)
	{
		if(i!=counts.end())
			++i->second;
		else
			counts.emplace_back(key, 1);
	}
	else if(!--i->second)
	{
		*i = counts.back();
		counts.pop_back();
	}
}

/** Brings what is kept for the top statements of a body in line with it: a
statement without an entry is walked, and the entry of one deleted unreported
goes.  Count adds an entry to the body's totals, or with -1 takes it out. */
template<typename Part, typename Walk, typename Count>
void keep_statements(std::unordered_map<const Statement*, Part>& kept, Block& body, const Walk& walk, const Count& count)
{
	for(NodePtr<Statement>& s: body.body)
	{
		auto k = kept.try_emplace(s.get());
		if(k.second)
		{
			walk(*s, k.first->second);
			count(k.first->second, 1);
		}
	}
	if(kept.size()<=body.body.size())
		return;
	StatementSet present;
	for(NodePtr<Statement>& s: body.body)
		present.insert(s.get());
	for(auto j=kept.begin(); j!=kept.end(); )
	{
		if(present.count(j->first))
			++j;
		else
		{
			count(j->second, -1);
			j = kept.erase(j);
		}
	}
}

/** Takes the entries of the statements given out of what is kept. */
template<typename Part, typename Count>
void forget_entries(std::unordered_map<const Statement*, Part>& kept, const StatementSet& statements, const Count& count)
{
	for(const Statement* s: statements)
	{
		auto j = kept.find(s);
		if(j!=kept.end())
		{
			count(j->second, -1);
			kept.erase(j);
		}
	}
}

} // namespace

const BodyRecord::Uses& BodyRecord::get_uses(FunctionDeclaration& func)
{
	auto i = uses.find(&func);
	if(i!=uses.end())
	{
		count_reuse();
		return i->second;
	}
	Uses& entry = uses[&func];
	UseCollector collector(entry);
	for(NodePtr<VariableDeclaration>& p: func.parameters)
		p->visit(collector);

	/* The calls and the types are read as sets, so the body's lists may be
	put together from those of its statements, each walked only if it changed. */
	StatementUses& kept = statement_uses[&func];
	keep_statements(kept.statements, func.body,
		[](Statement& s, Uses& part){ UseCollector statement_collector(part); s.visit(statement_collector); },
		[&kept](const Uses& part, int step){ count_statement_uses(kept, part, step); });

	entry.calls.reserve(entry.calls.size()+kept.call_counts.size());
	for(const auto& c: kept.call_counts)
		entry.calls.push_back(c.first);
	// The statements' types are counted once each: only the parameters' may repeat them.
	std::size_t n_parameter_types = entry.types.size();
	for(const auto& t: kept.type_counts)
	{
		auto parameters_end = entry.types.begin()+n_parameter_types;
		if(std::find(entry.types.begin(), parameters_end, t.first)==parameters_end)
			entry.types.push_back(t.first);
	}
	entry.declares_types |= (kept.n_declaring_types>0);
	return entry;
}

const BodyRecord::NameCounts& BodyRecord::get_names(FunctionDeclaration& func)
{
	StatementNames& kept = statement_names[&func];
	keep_statements(kept.statements, func.body,
		[](Statement& s, std::vector<std::string>& part){ MentionCollector collector(part); s.visit(collector); },
		[&kept](const std::vector<std::string>& part, int step){ count_statement_names(kept, part, step); });
	return kept.counts;
}

void BodyRecord::forget_statement_uses(const Node* func, const StatementSet& statements)
{
	auto i = statement_uses.find(func);
	if(i!=statement_uses.end())
	{
		StatementUses& kept = i->second;
		forget_entries(kept.statements, statements, [&kept](const Uses& part, int step){ count_statement_uses(kept, part, step); });
	}
	auto n = statement_names.find(func);
	if(n!=statement_names.end())
	{
		StatementNames& kept = n->second;
		forget_entries(kept.statements, statements, [&kept](const std::vector<std::string>& part, int step){ count_statement_names(kept, part, step); });
	}
}

void BodyRecord::count_statement_names(StatementNames& kept, const std::vector<std::string>& part, int step)
{
	for(const std::string& n: part)
		add_count(kept.counts, n, step);
}

void BodyRecord::count_statement_uses(StatementUses& kept, const Uses& part, int step)
{
	for(FunctionDeclaration* decl: part.calls)
		add_count(kept.call_counts, decl, step);
	for(Node* type: part.types)
		add_count(kept.type_counts, type, step);
	if(part.declares_types)
		kept.n_declaring_types += step;
}

} // namespace SL
} // namespace GL
} // namespace Qor
