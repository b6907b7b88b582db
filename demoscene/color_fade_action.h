#ifndef QOR_DEMOSCENE_COLOR_FADE_ACTION_H
#define QOR_DEMOSCENE_COLOR_FADE_ACTION_H

#include "demoscene/interpolation_action.h"
#include "gl/color.h"

namespace Qor {
namespace DemoScene {

/**
Moves a colour from wherever it is when the action starts to a target colour,
along a smoothstep.  A fully transparent end takes the other end's red, green
and blue, so a fade to or from nothing changes only the alpha.
*/
class ColorFadeAction: public InterpolationAction
{
protected:
	GL::Color start_color{ 1.0f, 1.0f, 1.0f, 1.0f };
	GL::Color target_color;

	explicit ColorFadeAction(const GL::Color& target);

public:
	void start(float start_beat, float length) override;

	const GL::Color& get_target_color() const { return target_color; }

protected:
	void interpolate(float value, float delta) override;

public:
	virtual const GL::Color& get_color() const = 0;
	virtual void set_color(const GL::Color&) = 0;
};

} // namespace DemoScene
} // namespace Qor

#endif
