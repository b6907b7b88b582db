/*
 * Walks a stage's syntax tree once and fills in layout qualifiers that the source left out. Blocks
 * are completed as they are visited, while the tessellation defaults wait until the walk ends,
 * since a later input layout may still name a winding or spacing.
 */
#include "gl/sl/transform/layout_defaulter.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

void LayoutDefaulter::apply(Stage& stage)
{
	stage.content.visit(*this);

	if(stage.type!=Stage::TESS_EVAL || !in_layout)
		return;
	if(need_winding)
		in_layout->layout.qualifiers.push_back({ "ccw", false, 0 });
	if(need_spacing)
		in_layout->layout.qualifiers.push_back({ "equal_spacing", false, 0 });
}

void LayoutDefaulter::visit(InterfaceLayout& iface)
{
	if(iface.interface!="in")
		return;
	// The first input layout receives the defaults, but the qualifiers of later ones are checked
	// too, so "cw" in a second layout still keeps "ccw" out of the first.
	if(!in_layout)
		in_layout = &iface;
	for(const Layout::Qualifier& q: iface.layout.qualifiers)
	{
		if(q.name=="cw" || q.name=="ccw")
			need_winding = false;
		else if(q.name=="equal_spacing" || q.name=="fractional_even_spacing" || q.name=="fractional_odd_spacing")
			need_spacing = false;
	}
}

void LayoutDefaulter::visit(VariableDeclaration& var)
{
	if(!var.block_declaration)
		return;

	const char* default_layout = nullptr;
	if(var.interface=="uniform")
		default_layout = "std140";
	else if(var.interface=="buffer")
		default_layout = "std430";
	else
		return;

	for(const char* chosen: { "std140", "std430", "shared", "packed" })
		if(has_layout_qualifier(var.layout.get(), chosen))
			return;
	add_layout_qualifier(var.layout, { default_layout, false, 0 });
}

} // namespace SL
} // namespace GL
} // namespace Qor
