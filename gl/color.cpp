/*
 * Decodes sRGB components one by one: up to 0.04045 along a straight line, above it along a power
 * curve.
 */
#include "gl/color.h"
#include <cmath>

namespace Qor {
namespace GL {

namespace {

float srgb_to_linear(float c)
{
	if(static_cast<double>(c)<=0.04045)
		return c/12.92f;
	return std::pow((c+0.055f)/1.055f, 2.4f);
}

} // namespace

Color Color::to_linear() const
{
	return Color(srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b), a);
}

} // namespace GL
} // namespace Qor
