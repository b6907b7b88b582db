/*
 * Runs a keyframe animation for a timeline window: start hands the target, the animation and a
 * speed to the animation player, and end stops it there.
 */
#include "demoscene/animate.h"
#include <stdexcept>
#include "datafile/collection_item_type.h"
#include "demoscene/demo.h"
#include "gl/animation/animated_object.h"
#include "gl/animation/animation.h"
#include "gl/animation/animation_player.h"

namespace Qor {
namespace DemoScene {

Animate::Animate(GL::Placeable& t, const GL::Animation& a, GL::AnimationPlayer& p, bool s):
	target(&t),
	animation(&a),
	stacked(s),
	player(&p)
{ }

void Animate::validate() const
{
	if(!target)
		throw std::logic_error("null target");
	if(!animation)
		throw std::logic_error("null animation");
	if(!player)
		throw std::logic_error("null player");
}

void Animate::start(float, float length)
{
	float speed = 1.0f;
	// The duration is in microseconds and the demo's player advances one second per beat, so
	// seconds divided by beats is the speed: a 6 second animation in a 4 beat window plays at 1.5.
	// A looping animation keeps speed 1, as does a zero length, which cannot be divided by.
	if(!animation->is_looping() && length!=0.0f)
		speed = static_cast<float>(static_cast<double>(animation->get_duration().raw())/1000000.0/length);

	// Only the loader sets animated_target, so an action made by the constructor with arguments
	// takes the branches below.
	if(animated_target)
	{
		if(stacked)
			player->play_stacked(*animated_target, *animation, speed);
		else
			player->play(*animated_target, *animation, speed);
	}
	else if(stacked)
		player->play_stacked(*target, *animation, speed);
	else
		player->play(*target, *animation, speed);
}

void Animate::end(float)
{
	player->stop(*target, *animation);
}


Animate::Loader::Loader(Animate& a, Demo& d):
	DerivedObjectLoader<Animate, Action::Loader>(a, d)
{
	// Comes from the demo rather than a keyword, so a data file has no player to name.
	obj.player = &demo.get_animation_player();
	add("animation", &Loader::animation);
	add("stacked", &Loader::stacked);
	add("target", &Loader::target);
}

void Animate::Loader::animation(const std::string& name)
{
	obj.animation = &get_resource<GL::Animation>(name);
}

void Animate::Loader::stacked(bool s)
{
	obj.stacked = s;
}

void Animate::Loader::target(const std::string& name)
{
	obj.target = get_thing<GL::Placeable>(name);
	// Null for a thing that is placeable but not an animated object; start then plays on the
	// placeable.
	obj.animated_target = dynamic_cast<GL::AnimatedObject*>(obj.target);
}

} // namespace DemoScene
} // namespace Qor
