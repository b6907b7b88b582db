#ifndef QOR_GL_SL_TRANSFORM_PRECISION_CONVERTER_H
#define QOR_GL_SL_TRANSFORM_PRECISION_CONVERTER_H

#include <set>
#include <string>
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** Makes precision qualifiers fit the stage's target API: OpenGL ES gets a
default precision statement for each scalar and image type used without
one, every other API loses all precision statements and qualifiers. */
class PrecisionConverter: private TraversingVisitor
{
private:
	Stage* stage = nullptr;
	std::set<std::string> have_default;
	NodeList<Statement>::iterator insert_point;
	NodeSet nodes_to_remove;
	std::set<std::string> earlier_uniforms;

public:
	void apply(Stage&);

private:
	using TraversingVisitor::visit;
	void collect_earlier_uniforms();
	/** Stages link a block only where its members agree in precision, and
	those of the structs it holds, but the stages' default precisions differ:
	what a block between stages holds is highp in every stage. */
	void qualify_block_members();
	/** A uniform block or a struct uniform that an earlier stage reads too,
	with the structs it holds, likewise. */
	void qualify_shared_uniforms();
	/** The members of a struct or block, and of the structs they hold. */
	void qualify_members(TypeDeclaration*);
	bool is_es() const;
	/** The type whose default precision a declaration of the given type
	takes, with the precision to default it to; empty for none. */
	std::string get_precision_type(TypeDeclaration*, std::string& precision) const;
	/** Writes a default precision before the current top-level statement,
	unless the type has one already. */
	void add_default(const std::string& type_name, const std::string& precision);

	void visit(Block&) override;
	void visit(Precision&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
