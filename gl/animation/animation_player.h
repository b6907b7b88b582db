#ifndef QOR_GL_ANIMATION_ANIMATION_PLAYER_H
#define QOR_GL_ANIMATION_ANIMATION_PLAYER_H

#include <functional>
#include <map>
#include <vector>
#include "core/non_copyable.h"
#include "core/time_delta.h"
#include "gl/animation/animation.h"
#include "gl/animation/animation_event_observer.h"

namespace Qor {
namespace GL {

class AnimatedObject;
class Placeable;

/**
Plays animations on placeable objects, alone or stacked onto the matrix the
object had when the stack began, and passes their events on to observers.
Observers may play, stop and unobserve from inside an event; such changes take
effect when the tick that reported the event has visited every object.
*/
class AnimationPlayer: private NonCopyable
{
public:
	struct PlayingAnimation
	{
		const Animation* animation;
		float speed;
		Animation::Iterator iterator;
	};

	/// The play state of one object; forwards its animations' events to the object's observers.
	class Target: public AnimationEventObserver
	{
	public:
		Placeable* placeable;
		AnimatedObject* object = nullptr;
		Matrix base_matrix;
		const Armature* armature = nullptr;
		std::vector<PlayingAnimation> animations;
		bool stacked = false;
		std::vector<AnimationEventObserver*> event_observers;

		explicit Target(Placeable& p): placeable(&p) { }

		void animation_event(Placeable*, const std::string&, const Variant&) override;
	};

private:
	std::map<Placeable*, Target> objects;
	bool ticking = false;
	std::vector<std::function<void()>> deferred;

public:
	/// Replaces what the object plays; std::invalid_argument "AnimationPlayer::play" for a speed that is not finite.
	void play(AnimatedObject&, const Animation&, float speed = 1.0f);
	void play(Placeable&, const Animation&, float speed = 1.0f);
	/// Adds to what the object plays; std::invalid_argument "AnimationPlayer::play_stacked" for a speed that is not finite.
	void play_stacked(AnimatedObject&, const Animation&, float speed = 1.0f);
	void play_stacked(Placeable&, const Animation&, float speed = 1.0f);

	void observe_events(AnimatedObject&, AnimationEventObserver&);
	void unobserve_events(AnimatedObject&, AnimationEventObserver&);
	void unobserve_events(AnimationEventObserver&);

	unsigned get_n_active_animations(const AnimatedObject&) const;

	/// Removes the animation's first entry; an object left with nothing loses its observers too.
	void stop(Placeable&, const Animation&);
	void stop(Placeable&);

	void tick(const Time::TimeDelta&);

private:
	/// Runs f now, or after the walk of a tick in progress.
	void change(std::function<void()> f);
	void apply_deferred();
	Target& play_(Placeable&, const Animation&, float speed, bool stacked);
	void stop_(Placeable&, const Animation&);
	void unobserve_(Placeable&, AnimationEventObserver&);
	static Time::TimeDelta scale_step(const Time::TimeDelta&, float speed);
	void tick_single(Target&, const Time::TimeDelta&);
	void tick_stacked(Target&, const Time::TimeDelta&);
	static void write_uniforms(AnimatedObject&, const Animation::Iterator&, const Animation&);
};

} // namespace GL
} // namespace Qor

#endif
