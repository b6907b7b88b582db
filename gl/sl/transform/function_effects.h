#ifndef QOR_GL_SL_TRANSFORM_FUNCTION_EFFECTS_H
#define QOR_GL_SL_TRANSFORM_FUNCTION_EFFECTS_H

#include <map>
#include <set>
#include <vector>
#include "gl/sl/pointer_set.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** What functions do besides computing their results, the functions they
call included: the variables declared outside them that they may read and
write, and whether they do what no variable describes.  Each function is
walked when first asked about; most optimiser runs ask about none. */
class FunctionEffects: private TraversingVisitor
{
public:
	struct Effects
	{
		std::set<Statement*> reads;
		std::set<Statement*> writes;
		/** Writes its out or inout parameters. */
		bool writes_parameters = false;
		/** Discards, emits vertices or stores to images, or is not known:
		nothing may be moved across it. */
		bool opaque = false;

		bool side_effects() const { return opaque || writes_parameters || !writes.empty(); }
	};

private:
	struct Collected
	{
		Effects effects;
		std::vector<FunctionDeclaration*> callees;
		bool busy = false;
		bool done = false;
	};

	std::map<const FunctionDeclaration*, Collected> functions;
	Collected* current = nullptr;
	PointerSet<const Statement*> locals;
	/** What a declaration without a definition keeps: the answers in order. */
	enum UndefinedEffects: signed char
	{
		UNDEFINED_NONE,
		UNDEFINED_OUTPUT_PARAMETERS,
		UNDEFINED_OPAQUE
	};
	static const Effects* const undefined_answers[3];

	static const Effects none;
	static const Effects unknown;
	/** A built-in that only writes its out arguments. */
	static const Effects output_parameters;

public:
	/** The effects of running what a call names: none for constructors and
	built-ins that return a value through nothing else, everything for an
	unresolved call or a built-in without a result. */
	const Effects& get(const FunctionCall& call)
	{
		// Asked of every call on every run; the answer for a built-in is kept
		// in its declaration, read here without a call.
		const FunctionDeclaration* decl = call.declaration;
		if(!call.constructor && decl && !decl->definition && decl->undefined_effects>=0)
			return *undefined_answers[decl->undefined_effects];
		return find(call);
	}
	/** Whether evaluating the expression assigns, increments, or calls
	something with side effects. */
	bool has_side_effects(Expression&);
	/** What evaluating the expression reads and writes, its own locals
	included, and what the functions it calls do. */
	Effects evaluate(Expression&);

private:
	const Effects& find(const FunctionCall&);
	const Effects& get_definition(FunctionDeclaration&);
	void add_callees(Collected&);
	using TraversingVisitor::visit;
	void visit(VariableReference&) override;
	void visit(UnaryExpression&) override;
	void visit(Assignment&) override;
	void visit(FunctionCall&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Jump&) override;
	void add_write(Expression*);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
