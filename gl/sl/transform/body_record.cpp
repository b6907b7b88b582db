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

private:
	// A function uses few types: a short list, each once.
	void add_type(Node* type)
	{
		if(type && std::find(uses.types.begin(), uses.types.end(), type)==uses.types.end())
			uses.types.push_back(type);
	}
};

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
	func.visit(collector);
	return entry;
}

} // namespace SL
} // namespace GL
} // namespace Qor
