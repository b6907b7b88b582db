/*
 * Fills a Blend from datafile statements. Giving an equation or factors also turns blending on,
 * while constant and alpha_to_coverage leave the enabled flag as it was.
 */
#include "gl/pipeline/blend.h"

namespace Qor {
namespace GL {

Blend::Loader::Loader(Blend& b):
	ObjectLoader<Blend>(b)
{
	// Static, so the loaders of this type share one action map.
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void Blend::Loader::init_actions()
{
	add("alpha_to_coverage", &Blend::alpha_to_coverage);
	add("constant", &Loader::constant);
	add("equation", &Loader::equation);
	add("factors", &Loader::factors);
}

void Blend::Loader::constant(float r, float g, float b, float a)
{
	obj.constant = Color(r, g, b, a);
}

void Blend::Loader::equation(BlendEquation eq)
{
	obj.equation = eq;
	obj.enabled = true;
}

void Blend::Loader::factors(BlendFactor src, BlendFactor dst)
{
	obj.src_factor = src;
	obj.dst_factor = dst;
	obj.enabled = true;
}

} // namespace GL
} // namespace Qor
