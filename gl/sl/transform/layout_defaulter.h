#ifndef QOR_GL_SL_TRANSFORM_LAYOUT_DEFAULTER_H
#define QOR_GL_SL_TRANSFORM_LAYOUT_DEFAULTER_H

#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** Gives uniform blocks "std140" and storage blocks "std430" unless they
choose a memory layout, and a tessellation evaluation stage's input layout
"ccw" and "equal_spacing" unless it chooses a winding or spacing. */
class LayoutDefaulter: private TraversingVisitor
{
private:
	InterfaceLayout* in_layout = nullptr;
	bool need_winding = true;
	bool need_spacing = true;

public:
	void apply(Stage&);

private:
	using TraversingVisitor::visit;
	void visit(InterfaceLayout&) override;
	void visit(VariableDeclaration&) override;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
