/*
 * Fades a colour that subclasses read and write through get_color and set_color. start fixes both
 * ends, and interpolate then blends all four channels between them.
 */
#include "demoscene/color_fade_action.h"

namespace Qor {
namespace DemoScene {

ColorFadeAction::ColorFadeAction(const GL::Color& target):
	InterpolationAction(SMOOTH),
	target_color(target)
{ }

void ColorFadeAction::start(float s, float l)
{
	start_color = get_color();
	if(start_color.a==0.0f)
		start_color = GL::Color(target_color.r, target_color.g, target_color.b, 0.0f);
	// Checked second, so when both ends are transparent the start has already taken the target's
	// red, green and blue, and these remain.
	if(target_color.a==0.0f)
		target_color = GL::Color(start_color.r, start_color.g, start_color.b, 0.0f);
	InterpolationAction::start(s, l);
}

void ColorFadeAction::interpolate(float value, float)
{
	float rest = 1.0f-value;
	set_color(GL::Color(value*target_color.r+rest*start_color.r, value*target_color.g+rest*start_color.g,
		value*target_color.b+rest*start_color.b, value*target_color.a+rest*start_color.a));
}

} // namespace DemoScene
} // namespace Qor
