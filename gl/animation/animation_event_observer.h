#ifndef QOR_GL_ANIMATION_ANIMATION_EVENT_OBSERVER_H
#define QOR_GL_ANIMATION_ANIMATION_EVENT_OBSERVER_H

#include <string>
#include "core/variant.h"

namespace Qor {
namespace GL {

class Placeable;

/// Receives the timed events of playing animations.
class AnimationEventObserver
{
public:
	virtual ~AnimationEventObserver() = default;

	/// The placeable is null when the event comes straight from an animation iterator.
	virtual void animation_event(Placeable*, const std::string&, const Variant&) { }
};

} // namespace GL
} // namespace Qor

#endif
