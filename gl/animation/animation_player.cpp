/*
 * Keeps one Target per placeable and advances its animations on tick, writing the resulting
 * matrix, uniforms and link poses to the object before its events go out. A lone animation sets
 * the matrix outright, while stacked ones multiply onto base_matrix. Requests that alter the
 * targets go through change, which runs them at once or, while tick walks the map, queues them for
 * apply_deferred. Objects, animations and observers are held by plain pointer, so they have to
 * outlive their use here.
 */
#include "gl/animation/animation_player.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include "gl/animation/animated_object.h"
#include "gl/animation/armature.h"

namespace Qor {
namespace GL {

void AnimationPlayer::Target::animation_event(Placeable*, const std::string& name, const Variant& value)
{
	for(AnimationEventObserver* o: event_observers)
		o->animation_event(placeable, name, value);
}


void AnimationPlayer::play(AnimatedObject& obj, const Animation& anim, float speed)
{
	// Checked before change, so that a bad speed throws to the caller even during a tick instead
	// of later out of apply_deferred.
	if(!std::isfinite(speed))
		throw std::invalid_argument("AnimationPlayer::play");
	change([this, &obj, &anim, speed]{ play_(obj, anim, speed, false).object = &obj; });
}

void AnimationPlayer::play(Placeable& obj, const Animation& anim, float speed)
{
	if(!std::isfinite(speed))
		throw std::invalid_argument("AnimationPlayer::play");
	change([this, &obj, &anim, speed]{ play_(obj, anim, speed, false); });
}

void AnimationPlayer::play_stacked(AnimatedObject& obj, const Animation& anim, float speed)
{
	if(!std::isfinite(speed))
		throw std::invalid_argument("AnimationPlayer::play_stacked");
	change([this, &obj, &anim, speed]{ play_(obj, anim, speed, true).object = &obj; });
}

void AnimationPlayer::play_stacked(Placeable& obj, const Animation& anim, float speed)
{
	if(!std::isfinite(speed))
		throw std::invalid_argument("AnimationPlayer::play_stacked");
	change([this, &obj, &anim, speed]{ play_(obj, anim, speed, true); });
}

AnimationPlayer::Target& AnimationPlayer::play_(Placeable& obj, const Animation& anim, float speed, bool stacked)
{
	// An existing target is reused, which keeps its observers when a new animation starts.
	Target& target = objects.try_emplace(&obj, obj).first->second;
	if(!stacked)
	{
		target.animations.clear();
		// The lone animation supplies the whole matrix, so an animation stacked on it later
		// multiplies onto identity and not onto the object's old placement.
		target.base_matrix = Matrix();
	}
	else if(target.animations.empty())
		target.base_matrix = obj.get_matrix();
	target.stacked = stacked;
	target.armature = anim.get_armature();
	target.animations.push_back(PlayingAnimation{ &anim, speed, Animation::Iterator(anim) });
	return target;
}

void AnimationPlayer::observe_events(AnimatedObject& obj, AnimationEventObserver& observer)
{
	// Converted to Placeable first, so that the map key is the same address play_ uses.
	Placeable& p = obj;
	change([this, &p, &observer]{
		std::vector<AnimationEventObserver*>& list = objects.try_emplace(&p, p).first->second.event_observers;
		if(std::find(list.begin(), list.end(), &observer)==list.end())
			list.push_back(&observer);
	});
}

void AnimationPlayer::unobserve_events(AnimatedObject& obj, AnimationEventObserver& observer)
{
	Placeable& p = obj;
	change([this, &p, &observer]{ unobserve_(p, observer); });
}

void AnimationPlayer::unobserve_events(AnimationEventObserver& observer)
{
	change([this, &observer]{
		for(auto& entry: objects)
			unobserve_(*entry.first, observer);
	});
}

void AnimationPlayer::unobserve_(Placeable& p, AnimationEventObserver& observer)
{
	auto i = objects.find(&p);
	if(i==objects.end())
		return;
	std::vector<AnimationEventObserver*>& list = i->second.event_observers;
	// The target stays even if nothing is left in it; the next tick drops it. That also keeps the
	// loop over all objects in unobserve_events valid.
	list.erase(std::remove(list.begin(), list.end(), &observer), list.end());
}

unsigned AnimationPlayer::get_n_active_animations(const AnimatedObject& obj) const
{
	auto i = objects.find(const_cast<Placeable*>(static_cast<const Placeable*>(&obj)));
	return i==objects.end() ? 0 : i->second.animations.size();
}

void AnimationPlayer::stop(Placeable& obj, const Animation& anim)
{
	change([this, &obj, &anim]{ stop_(obj, anim); });
}

void AnimationPlayer::stop(Placeable& obj)
{
	change([this, &obj]{ objects.erase(&obj); });
}

void AnimationPlayer::stop_(Placeable& obj, const Animation& anim)
{
	auto i = objects.find(&obj);
	if(i==objects.end())
		return;
	std::vector<PlayingAnimation>& list = i->second.animations;
	auto j = std::find_if(list.begin(), list.end(), [&anim](const PlayingAnimation& p){ return p.animation==&anim; });
	if(j!=list.end())
		list.erase(j);
	// Observers go with the target here, whereas an animation that runs out during tick leaves an
	// observed target in place.
	if(list.empty())
		objects.erase(i);
}

void AnimationPlayer::change(std::function<void()> f)
{
	// A play from inside an event could otherwise reallocate the animation list, or a stop erase
	// the target, while the tick functions still hold references into them.
	if(ticking)
		deferred.push_back(std::move(f));
	else
		f();
}

void AnimationPlayer::tick(const Time::TimeDelta& dt)
{
	ticking = true;
	try
	{
		for(auto i=objects.begin(); i!=objects.end(); )
		{
			Target& target = i->second;
			if(target.stacked)
				tick_stacked(target, dt);
			else if(!target.animations.empty())
				tick_single(target, dt);

			if(target.animations.empty() && target.event_observers.empty())
				i = objects.erase(i);
			else
				++i;
		}
	}
	catch(...)
	{
		// An exception from an observer must not leave ticking set, or later changes would be
		// queued instead of run.
		apply_deferred();
		throw;
	}
	apply_deferred();
}

void AnimationPlayer::apply_deferred()
{
	ticking = false;
	// In the order they were asked for; once the walk is over they run at once.
	std::vector<std::function<void()>> pending;
	pending.swap(deferred);
	for(const auto& f: pending)
		f();
}

Time::TimeDelta AnimationPlayer::scale_step(const Time::TimeDelta& dt, float speed)
{
	const float step = static_cast<float>(dt.raw())*speed;
	// Converting a float outside the 64-bit range is undefined; saturate instead.
	if(step>=9.2233720368547758e18f)
		return Time::TimeDelta(INT64_MAX);
	if(step<=-9.2233720368547758e18f)
		return Time::TimeDelta(INT64_MIN);
	if(std::isnan(step))
		return Time::TimeDelta();
	return Time::TimeDelta(static_cast<std::int64_t>(step));
}

void AnimationPlayer::tick_single(Target& target, const Time::TimeDelta& dt)
{
	PlayingAnimation& entry = target.animations.front();
	entry.iterator += scale_step(dt, entry.speed);
	target.placeable->set_matrix(entry.iterator.get_matrix());
	if(target.object)
	{
		write_uniforms(*target.object, entry.iterator, *entry.animation);
		if(target.armature)
		{
			const unsigned max = target.armature->get_max_link_index();
			// The end test sits after the body because max itself must be written, and i<=max
			// would never fail if max were the largest unsigned.
			for(unsigned i=0; ; ++i)
			{
				target.object->set_pose_matrix(i, entry.iterator.get_pose_matrix(i));
				if(i==max)
					break;
			}
		}
	}
	// Dispatched after the writes, so observers find the object in its new state. The entry stays
	// valid meanwhile because their changes are deferred.
	entry.iterator.dispatch_events(target);
	if(entry.iterator.is_end())
		target.animations.clear();
}

void AnimationPlayer::tick_stacked(Target& target, const Time::TimeDelta& dt)
{
	Matrix m = target.base_matrix;
	for(PlayingAnimation& entry: target.animations)
	{
		entry.iterator += scale_step(dt, entry.speed);
		// Each matrix goes on the right, so two animations give base*first*second.
		m = m*entry.iterator.get_matrix();
		if(target.object)
			write_uniforms(*target.object, entry.iterator, *entry.animation);
	}
	target.placeable->set_matrix(m);

	if(target.object && target.armature)
	{
		const unsigned max = target.armature->get_max_link_index();
		for(unsigned i=0; ; ++i)
		{
			Matrix pose;
			// Poses combine in stacking order, and animations without an armature contribute
			// nothing.
			for(const PlayingAnimation& entry: target.animations)
				if(entry.animation->get_armature())
					pose = pose*entry.iterator.get_pose_matrix(i);
			target.object->set_pose_matrix(i, pose);
			if(i==max)
				break;
		}
	}

	// Finished entries are removed only now, so that their final state still counted in the matrix
	// and poses above.
	for(auto i=target.animations.begin(); i!=target.animations.end(); )
	{
		i->iterator.dispatch_events(target);
		if(i->iterator.is_end())
			i = target.animations.erase(i);
		else
			++i;
	}
	// A target kept for its observers would otherwise have its matrix set back to base_matrix on
	// each later tick.
	if(target.animations.empty())
		target.stacked = false;
}

void AnimationPlayer::write_uniforms(AnimatedObject& obj, const Animation::Iterator& iter, const Animation& anim)
{
	for(unsigned i=0; i<anim.get_n_uniforms(); ++i)
	{
		KeyFrame::AnimatedUniform value = iter.get_uniform(i);
		if(value.size>=1 && value.size<=4)
			obj.set_uniform(anim.get_uniform_name(i), value);
	}
}

} // namespace GL
} // namespace Qor
