#ifndef QOR_GL_SL_ANALYSIS_DEFINITION_FLOW_H
#define QOR_GL_SL_ANALYSIS_DEFINITION_FLOW_H

#include <cstddef>
#include <unordered_map>
#include <vector>
#include "gl/sl/visitor.h"
#include "gl/sl/analysis/reaching_definitions.h"

namespace Qor {
namespace GL {
namespace SL {

class Stage;

/** One walk of a stage that finds which definitions reach some read.  Every
write is a definition: an assignment anywhere in an expression, an increment,
an out or inout argument after the call, a declaration.  An operand that may
be skipped is a branch of its own.  At each exit of a function (its end, a
return, a discard, and an emitted vertex) what the function hands back is
read: its out and inout parameters and the stage's outputs, buffer blocks and
shared variables.  A call that emits or may discard is an exit of its caller.
Passes ask about a write by its node: the assignment, the increment, the
argument or the declaration; and about a read by the reference it starts
from. */
class DefinitionFlow: private TraversingVisitor
{
public:
	using Definition = ReachingDefinitions::Definition;
	using Read = ReachingDefinitions::Read;

private:
	struct ReadRecord
	{
		const VariableReference* node = nullptr;
		Read read;
	};

	class ExitFinder;

	Stage* stage = nullptr;
	ReachingDefinitions reach;
	/** Whether a call of each function is an exit of its caller. */
	std::unordered_map<const FunctionDeclaration*, bool> exiting_functions;
	/** What every exit reads: the stage's, then the current function's. */
	std::vector<ReachingDefinitions::Variable*> handed_back;
	std::size_t n_global_handed = 0;
	std::vector<Statement*> function_locals;
	FunctionDeclaration* current_function = nullptr;
	/** The target of the access being visited, built up step by step, and
	the reference it starts from. */
	Assignment::Target r_target;
	const VariableReference* r_root = nullptr;
	bool composite = false;
	/** The access being visited is written without being read first. */
	bool write_only = false;
	bool in_struct = false;
	bool in_parameters = false;
	bool keep_reads = false;
	bool globals = true;
	/** What the arguments of the calls being visited write when the calls
	return. */
	std::vector<std::pair<Assignment::Target, Node*>> pending_writes;
	/** What reaches each read, in chunks that stay in place. */
	std::vector<std::vector<ReadRecord>> reads;
	/** The definitions and the reads by node: open addressing, a power of
	two in size. */
	std::vector<const Definition*> index;
	std::vector<const ReadRecord*> read_index;
	unsigned index_bits = 0;
	unsigned read_bits = 0;

public:
	/** Keeps what reaches each read, and counts the reads of each
	definition, only when asked to.  Without globals, the variables of the
	stage other than constants are left out, and so are the exits. */
	void apply(Stage&, bool keep_reads, bool globals);
	/** Whether a function's exits read the variable: an out or inout
	parameter, an output, a buffer block or a shared variable. */
	static bool hands_back(const VariableDeclaration&, const Stage&, bool parameter);
	/** The write's definition, or null if the walk met none there. */
	const Definition* get_definition(const Node*) const;
	/** What reaches the variable's read there, whole or through an access;
	null if it is not read. */
	const Read* get_read(const VariableReference*) const;

	template<typename F>
	void for_each_definition(F&& f) const { reach.for_each_definition(f); }

private:
	using TraversingVisitor::visit;
	void visit(VariableReference&) override;
	void visit(MemberAccess&) override;
	void visit(Swizzle&) override;
	void visit(UnaryExpression&) override;
	void visit(BinaryExpression&) override;
	void visit(Assignment&) override;
	void visit(TernaryExpression&) override;
	void visit(FunctionCall&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Conditional&) override;
	void visit(Iteration&) override;
	void visit(Return&) override;
	void visit(Jump&) override;

	/** Visits an operand as a value read whole. */
	void visit_read(NodePtr<Expression>&);
	/** Visits what is written, reading it too unless write_only; the target
	is left in r_target. */
	void visit_target(NodePtr<Expression>&, bool read);
	void visit_access(Expression& left, Assignment::Target::ChainType, unsigned index);
	void read(const Assignment::Target&);
	void define(const Assignment::Target&, Node*);
	void read_handed_back();
	/** A call that emits a vertex, may discard, or does what is not known
	ends what its caller hands back there, as a return would. */
	bool is_exit(const FunctionCall&);
	void build_index();
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
