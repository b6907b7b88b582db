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

template<typename T>
void add_count(std::unordered_map<T, unsigned>& counts, T key, int step)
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
	for(NodePtr<Statement>& s: func.body.body)
	{
		auto k = kept.statements.try_emplace(s.get());
		if(k.second)
		{
			Uses& part = k.first->second;
			UseCollector statement_collector(part);
			s->visit(statement_collector);
			count_statement_uses(kept, part, 1);
		}
	}
	// Statements deleted unreported must not keep what they used.
	if(kept.statements.size()>func.body.body.size())
	{
		StatementSet present;
		for(NodePtr<Statement>& s: func.body.body)
			present.insert(s.get());
		for(auto j=kept.statements.begin(); j!=kept.statements.end(); )
		{
			if(present.count(j->first))
				++j;
			else
			{
				count_statement_uses(kept, j->second, -1);
				j = kept.statements.erase(j);
			}
		}
	}

	entry.calls.reserve(entry.calls.size()+kept.call_counts.size());
	for(const auto& c: kept.call_counts)
		entry.calls.push_back(c.first);
	for(const auto& t: kept.type_counts)
		collector.add_type(t.first);
	entry.declares_types |= (kept.n_declaring_types>0);
	return entry;
}

void BodyRecord::forget_statement_uses(const Node* func, const StatementSet& statements)
{
	auto i = statement_uses.find(func);
	if(i==statement_uses.end())
		return;
	StatementUses& kept = i->second;
	for(const Statement* s: statements)
	{
		auto j = kept.statements.find(s);
		if(j!=kept.statements.end())
		{
			count_statement_uses(kept, j->second, -1);
			kept.statements.erase(j);
		}
	}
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
