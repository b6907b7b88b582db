/*
 * Converts beats within an action's window into progress and passes each value, with its change,
 * to the virtual interpolate.
 */
#include "demoscene/interpolation_action.h"

namespace Qor {
namespace DemoScene {

InterpolationAction::InterpolationAction(Mode m):
	mode(m)
{ }

void InterpolationAction::start(float s, float l)
{
	start_beat = s;
	length = l;
	interpolate(0.0f, 0.0f);
}

void InterpolationAction::tick(float t, float dt)
{
	if(length==0.0f)
	{
		interpolate(1.0f, 1.0f);
		return;
	}

	float f = (t-start_beat)/length;
	float df = dt/length;
	if(mode==SMOOTH)
	{
		// The change is the difference of two eased values: f 0.5 with df 0.25 gives 0.5-0.15625 =
		// 0.34375.
		float g = f-df;
		float value = f*((3-2*f)*f);
		float previous = ((3-2*g)*g)*g;
		interpolate(value, value-previous);
	}
	else
		interpolate(f, df);
}

void InterpolationAction::end(float)
{
	interpolate(1.0f, 0.0f);
}

void InterpolationAction::interpolate(float, float)
{ }

} // namespace DemoScene
} // namespace Qor
