#ifndef QOR_GL_SL_TRANSFORM_STRUCT_ORGANIZER_H
#define QOR_GL_SL_TRANSFORM_STRUCT_ORGANIZER_H

#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** Gives every member of every struct and interface block an explicit
offset, and matrices an explicit column_major, as SPIR-V output needs.  Used
by visiting a stage's content block. */
class StructOrganizer: public TraversingVisitor
{
private:
	/** Byte offset of the next member; -1 outside any struct. */
	int offset = -1;
	/** The layout rule of the block being organised; plain structs go by their flags. */
	int rule = 0;

private:
	using TraversingVisitor::visit;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
