#ifndef QOR_GL_SL_TRANSFORM_QUALIFIER_CONVERTER_H
#define QOR_GL_SL_TRANSFORM_QUALIFIER_CONVERTER_H

#include "gl/sl/transform/feature_converter.h"
#include "gl/sl/transform/image_memory_qualifier.h"

namespace Qor {
namespace GL {
namespace SL {

/** Removes the layout and sampling qualifiers that the target cannot
express; explicit locations and bindings it removes go to the stage's maps
for the program code to apply.  Also records the clip distance count, and
on GLSL ES what the stage does with its images. */
class QualifierConverter: private FeatureConverter
{
public:
	/** The images' uses go to the given qualifier, which is applied once
	every stage of the program was converted. */
	explicit QualifierConverter(ImageMemoryQualifier* images = nullptr): images(images) { }

	using FeatureConverter::apply;

private:
	using TraversingVisitor::visit;
	void apply() override;

	void visit(VariableDeclaration&) override;
	void visit(VariableReference&) override;
	void visit(MemberAccess&) override;
	void visit(FunctionCall&) override;
	void visit(FunctionDeclaration&) override;

	void convert_layout(VariableDeclaration&);
	/** Whether the qualifier stays. */
	bool convert_location(VariableDeclaration&, const Layout::Qualifier&);
	bool convert_binding(VariableDeclaration&, const Layout::Qualifier&);
	void convert_sampling(VariableDeclaration&);
	void record_clip_distances(VariableDeclaration&);

	bool clip_distances_used = false;
	ImageMemoryQualifier* images = nullptr;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
