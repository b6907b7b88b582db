#ifndef QOR_GL_SL_TRANSFORM_DEPTH_RANGE_CONVERTER_H
#define QOR_GL_SL_TRANSFORM_DEPTH_RANGE_CONVERTER_H

#include "gl/sl/features.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

struct Module;

/** Remaps the clip-space depth of the last vertex-processing stage from the
range 0 to w to OpenGL's -w to w: z = 2z - w after the final writes of
gl_Position, before each vertex is emitted and before main returns. */
class DepthRangeConverter: private TraversingVisitor
{
private:
	bool in_assignment_target = false;
	bool per_vertex_ref = false;
	bool position_ref = false;
	bool emit_vertex_seen = false;
	bool position_assigned = false;
	bool conversion_done = false;
	/** The definition of main is being walked. */
	bool in_main = false;
	/** The block being walked is the body of main itself. */
	Block* main_body = nullptr;

public:
	void apply(Module&, const Features&);

private:
	using TraversingVisitor::visit;
	void visit(Block&) override;
	void visit(Assignment&) override;
	void visit(VariableReference&) override;
	void visit(MemberAccess&) override;
	void visit(Swizzle&) override;
	void visit(FunctionCall&) override;
	void visit(FunctionDeclaration&) override;

	static NodePtr<Statement> create_conversion();
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
