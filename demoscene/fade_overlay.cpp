/*
 * Tints the whole image in a full-screen pass and lets a timeline action change the tint. The
 * overlay holds the current colour; Fade keeps a pointer to it and reads and writes the colour
 * there.
 */
#include "demoscene/fade_overlay.h"
#include <stdexcept>
#include "datafile/collection_item_type.h"
#include "gl/texture_2d.h"

namespace Qor {
namespace DemoScene {

FadeOverlay::FadeOverlay()
{
	pass.look_up("fade.glsl.shader", "nearest_clamp.samp");
	set_color(GL::Color(0.0f, 0.0f, 0.0f, 0.0f));
}

void FadeOverlay::set_color(const GL::Color& c)
{
	// The copy answers get_color, while the uniform is what the pass draws with, so both change
	// together.
	color = c;
	shdata.uniform("color", c.r, c.g, c.b, c.a);
}

void FadeOverlay::render(GL::Renderer& renderer, const GL::Texture2D& source, const GL::Texture2D&)
{
	// Drawn whatever the alpha: skipping would leave the target without the image.
	pass.draw(renderer, this, shdata, { { "source", &source } });
}

void FadeOverlay::set_debug_name(const std::string& name)
{
	shdata.set_debug_name(name+": UBO");
}


FadeOverlay::Fade::Fade():
	ColorFadeAction(GL::Color(0.0f, 0.0f, 0.0f, 0.0f))
{ }

FadeOverlay::Fade::Fade(FadeOverlay& o, const GL::Color& target):
	ColorFadeAction(target),
	overlay(&o)
{ }

// A default-constructed action has no overlay until the loader's "overlay" statement runs, and
// get_color and set_color need one.
void FadeOverlay::Fade::validate() const
{
	if(!overlay)
		throw std::logic_error("null overlay");
}

const GL::Color& FadeOverlay::Fade::get_color() const
{
	return overlay->get_color();
}

void FadeOverlay::Fade::set_color(const GL::Color& c)
{
	overlay->set_color(c);
}


FadeOverlay::Fade::Loader::Loader(Fade& f, Demo& d):
	DerivedObjectLoader<Fade, Action::Loader>(f, d)
{
	add("overlay", &Loader::overlay);
	add("color", &Loader::color);
}

void FadeOverlay::Fade::Loader::overlay(const std::string& name)
{
	obj.overlay = get_thing<FadeOverlay>(name);
}

void FadeOverlay::Fade::Loader::color(float r, float g, float b, float a)
{
	// Replaces the transparent target of the default constructor, which stays when the file gives
	// no "color".
	obj.target_color = GL::Color(r, g, b, a);
}

} // namespace DemoScene
} // namespace Qor
