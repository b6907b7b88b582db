#ifndef QOR_GL_SL_SPIRV_SPIRV_CONSTANT_FORM_H
#define QOR_GL_SL_SPIRV_SPIRV_CONSTANT_FORM_H

#include <memory_resource>
#include <set>
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** Tells how the initializer of a constant can be declared in SPIR-V.
Constant instructions hold values, composites and, where a specialisation
constant is read, integer and bool operations; a built-in call, or a float,
matrix or struct operation whose value cannot be computed, has no constant
form, and such a constant is computed where it is read. */
class SpirVConstantForm: private NodeVisitor
{
public:
	using ConstantSet = std::pmr::set<const VariableDeclaration*>;

	struct Form
	{
		/** Declarable by constant instructions. */
		bool declarable = true;
		/** Reads a specialisation constant, so its operations follow it. */
		bool specialised = false;
	};

private:
	const ConstantSet& computed;
	const ConstantSet& specialised;
	Form r_form;

	SpirVConstantForm(const ConstantSet& c, const ConstantSet& s): computed(c), specialised(s) { }

public:
	/** The form of an expression, given the constants without a declaration
	of their own and those that read a specialisation constant. */
	static Form get_form(Expression&, const ConstantSet& computed, const ConstantSet& specialised);

private:
	Form check(Expression&);
	/** An operation of constant instructions on the operands, which exists
	only for integers and bools of a specialisation. */
	void set_operation(const Form&, bool integer);

	void visit(Literal&) override;
	void visit(VariableReference&) override;
	void visit(MemberAccess&) override;
	void visit(Swizzle&) override;
	void visit(UnaryExpression&) override;
	void visit(BinaryExpression&) override;
	void visit(TernaryExpression&) override;
	void visit(FunctionCall&) override;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
