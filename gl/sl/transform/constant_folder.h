#ifndef QOR_GL_SL_TRANSFORM_CONSTANT_FOLDER_H
#define QOR_GL_SL_TRANSFORM_CONSTANT_FOLDER_H

#include "core/variant.h"
#include "gl/sl/visitor.h"
#include "gl/sl/transform/body_record.h"

namespace Qor {
namespace GL {
namespace SL {

/** Replaces every maximal expression of constant scalars with a literal of
its value, and makes the condition of a loop that never runs false.
Constant variables are not looked through: their values arrive by the
expression inliner. */
class ConstantFolder: public TraversingVisitor
{
private:
	VariableDeclaration* iteration_var = nullptr;
	Variant iteration_init_value;
	Variant r_constant_value;
	bool in_iteration_init = false;
	bool r_constant = false;
	bool r_literal = false;
	bool r_uses_iter_var = false;

	FunctionDeclaration* current_function = nullptr;
	FunctionScope changed_functions;
	bool parameters_changed = false;

public:
	/** Set once any expression was folded; read after visiting. */
	bool r_any_folded = false;
	/** When set, unchanged bodies are left out and changed ones reported. */
	BodyRecord* record = nullptr;

	/** The bodies where something was folded, or null when a function's
	parameters were, which its callers read.  What was folded outside the
	functions changes no body: the resolvers walk it on every run. */
	const FunctionScope* get_changed_functions() const { return (parameters_changed ? nullptr : &changed_functions); }

	/** The text of a literal holding a value, or empty when the value has no
	literal form. */
	static std::string make_token(const Variant&);

	/** The value of an operator on scalar values, as the shader computes it,
	or empty where it has none (a division by zero, mismatched operands). */
	static Variant fold_unary(const std::string& token, const Variant&);
	static Variant fold_binary(const std::string& token, const Variant& left, const Variant& right);
	/** A scalar value converted to a scalar type, or empty. */
	static Variant convert(const Variant&, const BasicTypeDeclaration&);

	using TraversingVisitor::visit;
	void visit(Literal&) override;
	void visit(VariableReference&) override;
	void visit(MemberAccess&) override;
	void visit(Swizzle&) override;
	void visit(UnaryExpression&) override;
	void visit(BinaryExpression&) override;
	void visit(Assignment&) override;
	void visit(TernaryExpression&) override;
	void visit(FunctionCall&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Iteration&) override;
	void visit(NodePtr<Expression>&) override;

private:
	void reassociate(BinaryExpression&, const Variant&);
	void note_folded();
	void set_result(Variant);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
