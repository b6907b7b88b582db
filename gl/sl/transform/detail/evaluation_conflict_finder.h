#ifndef QOR_GL_SL_TRANSFORM_DETAIL_EVALUATION_CONFLICT_FINDER_H
#define QOR_GL_SL_TRANSFORM_DETAIL_EVALUATION_CONFLICT_FINDER_H

#include <cstddef>
#include <set>
#include <vector>
#include "gl/sl/syntax.h"
#include "gl/sl/transform/function_effects.h"

namespace Qor {
namespace GL {
namespace SL {
namespace Detail {

using VariableSet = std::set<Statement*>;

bool is_token(const Operator*, const char* token);
/** Whether the expression indexes an array, vector or matrix. */
bool is_subscript(const Expression&);

/** Calls f with each subscript along a place, outermost first. */
template<typename F>
void for_each_subscript(Expression& place, const F& f)
{
	for(Expression* part=&place; part; )
	{
		if(is_subscript(*part))
		{
			auto& binary = static_cast<BinaryExpression&>(*part);
			f(binary);
			part = binary.left.get();
		}
		else if(auto* member = dynamic_cast<MemberAccess*>(part))
			part = member->left.get();
		else if(auto* swizzle = dynamic_cast<Swizzle*>(part))
			part = swizzle->left.get();
		else
			part = nullptr;
	}
}

/** Adds the variables an expression reads, through the calls in it too. */
void collect_reads(FunctionEffects&, Expression&, VariableSet& reads);

/** Adds a write of the place's variable, or an opaque write where the place
has none. */
void add_write(FunctionEffects::Effects&, Expression* target);

/** What running the call does, its out arguments' stores included. */
FunctionEffects::Effects get_own_effects(FunctionEffects&, FunctionCall&);

/** Finds whether a statement's expression evaluates an operation that may
write what another part of it reads or writes, so that the order a driver
picks could change its result. */
class EvaluationConflictFinder
{
private:
	struct Event;

	FunctionEffects& effects;
	FunctionDeclaration* function = nullptr;
	/** The function's variables, collected once a statement needs them. */
	VariableSet locals;
	bool locals_collected = false;
	std::vector<Event> events;

public:
	explicit EvaluationConflictFinder(FunctionEffects&);
	~EvaluationConflictFinder();

	/** Starts on the statements of a function. */
	void set_function(FunctionDeclaration&);

	/** The function's parameters and local variables, temporaries added to
	it included; complete once needs_split has found a conflict. */
	VariableSet& get_locals() { return locals; }

	/** Whether the expression evaluates an operation that conflicts with
	another part of it; root_write leaves the outermost assignment, whose
	store comes last, out of the comparison. */
	bool needs_split(Expression&, bool root_write);

	/** Collects the function's variables, as needs_split does for a conflict. */
	void collect_locals();

private:
	void collect_value(Expression&);
	void collect_place(Expression&, const FunctionCall*);
	void collect_call(FunctionCall&);
	void push_effect(const FunctionEffects::Effects&, std::size_t begin);
	bool conflict(const Event&, const Event&) const;
	/** Whether a part of the statement other than the call reads a variable
	declared outside the function. */
	bool reads_outside(Expression&, bool root_store, const FunctionCall&);
};

} // namespace Detail
} // namespace SL
} // namespace GL
} // namespace Qor

#endif
