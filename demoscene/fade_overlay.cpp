#include "demoscene/fade_overlay.h"
#include <cstdint>
#include <stdexcept>
#include "datafile/collection_item_type.h"
#include "demoscene/resources.h"
#include "gl/mesh.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/render/renderer.h"
#include "gl/sequence/detail/state_push.h"
#include "gl/texture_2d.h"

namespace Qor {
namespace DemoScene {

FadeOverlay::FadeOverlay()
{
	Resources& res = Resources::get_global();
	mesh = &GL::Resources::get_global().get<GL::Mesh>("_fullscreen_quad.mesh");
	program = &res.get<GL::Program>("fade.glsl.shader");
	sampler = &res.get<GL::Sampler>("nearest_clamp.samp");
	set_color(GL::Color(0.0f, 0.0f, 0.0f, 0.0f));
}

void FadeOverlay::set_color(const GL::Color& c)
{
	color = c;
	shdata.uniform("color", c.r, c.g, c.b, c.a);
}

void FadeOverlay::render(GL::Renderer& renderer, const GL::Texture2D& source, const GL::Texture2D&)
{
	// Drawn whatever the alpha: skipping would leave the target without the image.
	GL::Internal::StatePush push(renderer);
	renderer.set_object_key(reinterpret_cast<std::uintptr_t>(this));
	renderer.clear(nullptr);
	renderer.set_shader_program(program, &shdata);
	renderer.set_texture("source", &source, sampler);
	mesh->draw(renderer);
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
	obj.target_color = GL::Color(r, g, b, a);
}

} // namespace DemoScene
} // namespace Qor
