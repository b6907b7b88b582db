#ifndef QOR_GL_SL_TRANSFORM_ARRAY_SIZER_H
#define QOR_GL_SL_TRANSFORM_ARRAY_SIZER_H

#include <map>
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** Sizes arrays declared without a size: geometry inputs by the input
primitive, tessellation inputs by the patch vertices a driver takes at
most, tessellation control outputs by the patch's vertices, others by the
largest constant index used plus one, unindexed built-in arrays 1.  A
storage block's last member keeps the buffer's size. */
class ArraySizer: private TraversingVisitor
{
private:
	/** -1 for an unsized array that no constant index has reached yet. */
	std::map<VariableDeclaration*, int> max_index;
	int input_vertices = 0;
	/** The vertices of a tessellation control stage's output patch. */
	int output_vertices = 0;
	/** What the last visited reference or member access denotes. */
	VariableDeclaration* last_reference = nullptr;
	/** Set for the check after the optimiser, which sizes nothing. */
	Stage* checked_stage = nullptr;

public:
	void apply(Stage&);
	/** Refuses, at its line, a constant index past the end of its array,
	vector or matrix, or below 0, that the optimiser made or that GLSL without
	specialisation reads from a constant's initialiser; the user's own are
	refused by validation. */
	void check_indices(Stage&);

private:
	using TraversingVisitor::visit;
	void visit(VariableReference&) override;
	void visit(MemberAccess&) override;
	void visit(Swizzle&) override;
	void visit(UnaryExpression&) override;
	void visit(BinaryExpression&) override;
	void visit(TernaryExpression&) override;
	void visit(FunctionCall&) override;
	void visit(InterfaceLayout&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;

	void check_index(BinaryExpression&, int index);

	/** The size for an unsized array, 0 to leave it unsized. */
	int get_size(const Stage&, const VariableDeclaration&, int index) const;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
