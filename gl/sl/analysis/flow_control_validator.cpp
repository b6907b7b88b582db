/*
 * Tracks in one flag, reachable, whether control can get to the next statement, to warn of dead
 * code and report non-void functions whose end can be reached. Returns and jumps clear it,
 * branches merge it, and loops and function ends set it again.
 */
#include "gl/sl/analysis/detail/basic_type.h"
#include "gl/sl/analysis/validate.h"

namespace Qor {
namespace GL {
namespace SL {

void FlowControlValidator::apply(Stage& s)
{
	stage = &s;
	s.content.visit(*this);
}

void FlowControlValidator::visit(Block& block)
{
	for(NodePtr<Statement>& s: block.body)
	{
		if(!reachable)
		{
			diagnose(*s, *s, Diagnostic::WARN, "Unreachable code detected");
			break;
		}
		s->visit(*this);
	}
}

void FlowControlValidator::visit(FunctionDeclaration& func)
{
	func.body.visit(*this);
	BasicTypeDeclaration* basic = Detail::basic(func.return_type_declaration);
	bool returns_void = (basic && basic->kind==BasicTypeDeclaration::VOID);
	if(func.definition==&func && func.return_type_declaration && reachable && !returns_void)
		error(func, "Missing return statement at the end of a function not returning 'void'");
	reachable = true;
}

void FlowControlValidator::visit(Conditional& cond)
{
	cond.body.visit(*this);
	bool body_end = reachable;
	reachable = true;
	cond.else_body.visit(*this);
	// Either branch reaching its end is enough; an empty else leaves the flag true.
	reachable = reachable || body_end;
}

void FlowControlValidator::visit(Iteration& iter)
{
	iter.body.visit(*this);
	// The body may not run at all.
	reachable = true;
}

void FlowControlValidator::visit(Return&)
{
	reachable = false;
}

void FlowControlValidator::visit(Jump&)
{
	reachable = false;
}

} // namespace SL
} // namespace GL
} // namespace Qor
