#ifndef QOR_DEMOSCENE_ANIMATE_H
#define QOR_DEMOSCENE_ANIMATE_H

#include <string>
#include "datafile/derived_object_loader.h"
#include "demoscene/action.h"

namespace Qor {
namespace GL {
class AnimatedObject;
class Animation;
class AnimationPlayer;
class Placeable;
}

namespace DemoScene {

/**
Plays a keyframe animation on a placeable thing through the demo's animation player for the length
of its window.  A non-looping animation is stretched or compressed to fill the window exactly.
*/
class Animate: public Action
{
public:
	class Loader: public DataFile::DerivedObjectLoader<Animate, Action::Loader>
	{
	public:
		/// Takes the demo's animation player.
		Loader(Animate& animate, Demo& demo);

	private:
		void animation(const std::string& name);
		void stacked(bool s);
		void target(const std::string& name);
	};

private:
	GL::Placeable* target = nullptr;
	GL::AnimatedObject* animated_target = nullptr;
	const GL::Animation* animation = nullptr;
	bool stacked = false;
	GL::AnimationPlayer* player = nullptr;

public:
	Animate() = default;
	/// Always plays through the placeable, even when it is an animated object.
	Animate(GL::Placeable& target, const GL::Animation& animation, GL::AnimationPlayer& player, bool stacked);

	void validate() const override;
	void start(float start_beat, float length) override;
	void end(float end_beat) override;
};

} // namespace DemoScene
} // namespace Qor

#endif
