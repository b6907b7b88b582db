/*
 * Two timeline actions that drive a kaleidoscope: one turns it with an eased start and stop, the
 * other blends its wedge angle from its current value to a target. Their loaders find the
 * kaleidoscope by name among the demo's things and convert the data file's degrees to radians, so
 * the running actions work in radians. Both write straight into the kaleidoscope, so it must be
 * set before they run, which validate checks.
 */
#include <algorithm>
#include "core/exceptions.h"
#include "demo/detail/degrees.h"
#include "demo/kaleidoscope.h"
#include "demoscene/demo.h"

using namespace Qor;

namespace {

Kaleidoscope* find_kaleidoscope(DemoScene::Demo& demo, const std::string& name)
{
	return demo.lookup_thing(name).value<Kaleidoscope*>();
}

// The integral of smoothstep from 0 to u.
float eased_distance(float u)
{
	// At u = 1 this gives 0.5: a whole ramp covers half the distance that full speed would.
	return (1.0f-0.5f*u)*u*u*u;
}

} // namespace

Kaleidoscope::Rotate::Loader::Loader(Rotate& r, DemoScene::Demo& d):
	DerivedObjectLoader<Rotate, DemoScene::Action::Loader>(r, d)
{
	// One map serves the loaders of this type, which works because init_actions adds member
	// pointers bound to no particular object.
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void Kaleidoscope::Rotate::Loader::init_actions()
{
	add("easing_time", &Rotate::easing_time);
	add("kaleidoscope", &Loader::kaleidoscope);
	add("speed", &Loader::speed);
}

void Kaleidoscope::Rotate::Loader::kaleidoscope(const std::string& name)
{
	obj.kaleidoscope = find_kaleidoscope(demo, name);
}

void Kaleidoscope::Rotate::Loader::speed(float degrees)
{
	obj.speed = degrees_to_radians(degrees);
}

void Kaleidoscope::Rotate::validate() const
{
	if(!kaleidoscope)
		throw invalid_state("no kaleidoscope");
}

void Kaleidoscope::Rotate::start(float b, float l)
{
	start_beat = b;
	length = l;
}

void Kaleidoscope::Rotate::tick(float beat, float delta)
{
	// The eased speed profile integrated over the tick, so the total turn does not depend on the frame rate.
	const float E = easing_time;
	const float L = length;
	// Full speed ends here and the last E beats slow down. With L 8 and E 2 the window yields
	// 1+4+1 = 6, so the total turn is L-E beats at full speed.
	const float D = L-E;
	const float a = beat-delta-start_beat;
	const float b = beat-start_beat;
	float f = 0.0f;
	// A tick may straddle phases, so each part is clipped to its own. From a = 1 to b = 3 with E 2
	// and L 8, this ramp gives (0.5-0.09375)*2 = 0.8125 and the full speed part adds 1.
	if(E>a)
		f = (eased_distance(std::min(E, b)/E)-eased_distance(a/E))*E;
	if(b>E && D>a)
		f += std::min(D, b)-std::max(E, a);
	// The closing ramp is the opening one mirrored, measured by the beats still left, so it
	// reaches zero speed at b = L.
	if(b>D)
		f += (eased_distance((L-std::max(D, a))/E)-eased_distance((L-b)/E))*E;
	kaleidoscope->angle += f*speed;
}


Kaleidoscope::AdjustWedge::Loader::Loader(AdjustWedge& w, DemoScene::Demo& d):
	DerivedObjectLoader<AdjustWedge, DemoScene::Action::Loader>(w, d)
{
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void Kaleidoscope::AdjustWedge::Loader::init_actions()
{
	add("angle", &Loader::angle);
	add("kaleidoscope", &Loader::kaleidoscope);
}

void Kaleidoscope::AdjustWedge::Loader::angle(float degrees)
{
	obj.target_angle = degrees_to_radians(degrees);
}

void Kaleidoscope::AdjustWedge::Loader::kaleidoscope(const std::string& name)
{
	obj.kaleidoscope = find_kaleidoscope(demo, name);
}

Kaleidoscope::AdjustWedge::AdjustWedge():
	InterpolationAction(SMOOTH)
{ }

void Kaleidoscope::AdjustWedge::validate() const
{
	if(!kaleidoscope)
		throw invalid_state("no kaleidoscope");
}

void Kaleidoscope::AdjustWedge::start(float b, float l)
{
	// Read at the start rather than at load, so the blend continues from whatever angle earlier
	// actions left.
	start_angle = kaleidoscope->wedge_angle;
	InterpolationAction::start(b, l);
}

void Kaleidoscope::AdjustWedge::interpolate(float value, float)
{
	kaleidoscope->wedge_angle = (1.0f-value)*start_angle+value*target_angle;
}
