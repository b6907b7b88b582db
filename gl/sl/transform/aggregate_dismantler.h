#ifndef QOR_GL_SL_TRANSFORM_AGGREGATE_DISMANTLER_H
#define QOR_GL_SL_TRANSFORM_AGGREGATE_DISMANTLER_H

#include <map>
#include <vector>
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** Splits a struct or fixed-size array variable whose members are only
accessed one by one with constant selectors into one variable per member.
The constructor arguments move to the member variables; the aggregate's
declaration is left for the unused-code passes. */
class AggregateDismantler: private TraversingVisitor
{
private:
	struct AggregateMember
	{
		/** Null for array elements. */
		VariableDeclaration* declaration = nullptr;
		unsigned index = 0;
		NodePtr<Expression>* initializer = nullptr;
		std::vector<NodePtr<Expression>*> references;
	};

	struct AggregateInfo
	{
		VariableDeclaration* declaration = nullptr;
		Block* decl_scope = nullptr;
		NodeList<Statement>::iterator insert_point;
		std::vector<AggregateMember> members;
		bool referenced = false;
		bool members_referenced = false;
	};

	NodeList<Statement>::iterator insert_point;
	bool has_insert_point = false;
	std::map<VariableDeclaration*, AggregateInfo> aggregates;
	/** Declaration order: a member initializer may read an earlier aggregate,
	whose accesses must be replaced before the initializer is copied. */
	std::vector<AggregateInfo*> order;
	bool composite = false;
	Assignment::Target r_reference;
	AggregateInfo* r_aggregate_ref = nullptr;

public:
	/** True when at least one aggregate was split. */
	bool apply(Stage&);

private:
	using TraversingVisitor::visit;
	void visit(Block&) override;
	void visit(VariableReference&) override;
	void visit(MemberAccess&) override;
	void visit(BinaryExpression&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(NodePtr<Expression>&) override;

	void find_aggregate();
	static bool is_splittable(const StructDeclaration&);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
