#ifndef QOR_GL_SL_SPIRV_SPIRV_CONSTANT_EVALUATOR_H
#define QOR_GL_SL_SPIRV_SPIRV_CONSTANT_EVALUATOR_H

#include <vector>
#include "core/variant.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** Computes the value of a constant expression of scalars and vectors, for
the constants that SPIR-V can only declare by value: an operation on
constants outside a specialisation has no instruction of its own.  Named
constants are read through their initializers, and built-in functions of
the families that a driver folds and the matrix functions are computed.
Matrices and structs are carried inside as their components in order, as a
literal may be read out of one; a specialisation constant or another call
has no value here. */
class SpirVConstantEvaluator: private NodeVisitor
{
public:
	struct Value
	{
		BasicTypeDeclaration* type = nullptr;
		/** One per component, of the element type. */
		std::vector<Variant> components;
	};

private:
	/** A value of any type the evaluator knows, its components in order. */
	struct Composite
	{
		TypeDeclaration* type = nullptr;
		std::vector<Variant> components;
	};

	Composite r_value;
	bool r_ok = false;
	unsigned depth = 0;

public:
	/** The value, or false when the expression has none that can be computed. */
	static bool evaluate(Expression&, Value&);

private:
	bool evaluate(Expression&);
	void set_result(TypeDeclaration*, std::vector<Variant>);

	void visit(Literal&) override;
	void visit(VariableReference&) override;
	void visit(MemberAccess&) override;
	void visit(Swizzle&) override;
	void visit(UnaryExpression&) override;
	void visit(BinaryExpression&) override;
	void visit(TernaryExpression&) override;
	void visit(FunctionCall&) override;
	void visit_builtin(FunctionCall&);
	bool multiply_matrices(BinaryExpression&, const Composite&, const Composite&);
	bool evaluate_matrix_builtin(FunctionCall&, const std::vector<Composite>&);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
