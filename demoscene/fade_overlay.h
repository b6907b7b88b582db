#ifndef QOR_DEMOSCENE_FADE_OVERLAY_H
#define QOR_DEMOSCENE_FADE_OVERLAY_H

#include <string>
#include "datafile/derived_object_loader.h"
#include "demoscene/color_fade_action.h"
#include "demoscene/detail/fullscreen_pass.h"
#include "gl/color.h"
#include "gl/material/program_data.h"
#include "gl/sequence/postprocessor.h"

namespace Qor {
namespace DemoScene {

/**
Blends the image with one colour, weighted by the colour's alpha: transparent
leaves the image as it is, opaque shows the flat colour.  An application adds
it to a render sequence and publishes it among the demo's things for "fade"
actions to name.
*/
class FadeOverlay: public GL::PostProcessor
{
public:
	class Fade;

private:
	Internal::FullscreenPass pass;
	GL::ProgramData shdata;
	GL::Color color;

public:
	FadeOverlay();

	void set_color(const GL::Color&);
	const GL::Color& get_color() const { return color; }

	void render(GL::Renderer&, const GL::Texture2D& color, const GL::Texture2D& depth) override;
	void set_debug_name(const std::string&) override;
};

/// Fades an overlay's colour; the sequence file's "fade".
class FadeOverlay::Fade: public ColorFadeAction
{
public:
	class Loader: public DataFile::DerivedObjectLoader<Fade, Action::Loader>
	{
	public:
		Loader(Fade&, Demo&);

	private:
		void overlay(const std::string& name);
		void color(float r, float g, float b, float a);
	};

private:
	FadeOverlay* overlay = nullptr;

public:
	/// Fades to transparent; the overlay is named by the loader.
	Fade();
	Fade(FadeOverlay& overlay, const GL::Color& target);

	/// std::logic_error "null overlay" without an overlay.
	void validate() const override;
	const GL::Color& get_color() const override;
	void set_color(const GL::Color&) override;
};

} // namespace DemoScene
} // namespace Qor

#endif
