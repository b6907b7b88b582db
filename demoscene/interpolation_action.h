#ifndef QOR_DEMOSCENE_INTERPOLATION_ACTION_H
#define QOR_DEMOSCENE_INTERPOLATION_ACTION_H

#include "demoscene/action.h"

namespace Qor {
namespace DemoScene {

/// An action that moves a value from 0 to 1 across its window, linearly or along a smoothstep.
class InterpolationAction: public Action
{
public:
	/// Any value other than SMOOTH behaves as LINEAR.
	enum Mode: int
	{
		LINEAR = 0,
		SMOOTH = 1
	};

protected:
	Mode mode;
	float start_beat = 0.0f;
	float length = 0.0f;

	explicit InterpolationAction(Mode mode);

public:
	void start(float start_beat, float length) override;
	void tick(float beat, float delta) override;
	void end(float end_beat) override;

protected:
	/// The progress and its change since the previous call; not clamped to [0, 1].
	virtual void interpolate(float value, float delta);
};

} // namespace DemoScene
} // namespace Qor

#endif
