#ifndef QOR_DEMOSCENE_DEVELOPER_UI_H
#define QOR_DEMOSCENE_DEVELOPER_UI_H

#include <string>
#include "gl/material/technique.h"
#include "gl/render/camera.h"
#include "gl/render/object.h"
#include "gl/render/object_instance.h"
#include "gl/render/offscreen_view.h"
#include "gl/render/renderable.h"
#include "gl/render/text.h"

namespace Qor {
namespace GL {
class Mesh;
class Sampler;
}

namespace DemoScene {

class Resources;

/**
Shows a running demo in the window with its position in bars and beats in the
top-left corner.  The demo renders into the offscreen view this owns, of the
window view's size at construction, and the window view draws that image.
*/
class DeveloperUI: public GL::Renderable
{
private:
	GL::View& target_view;
	GL::OffscreenView offscreen_view;
	GL::Camera camera;
	const GL::Mesh* quad_mesh;
	const GL::Sampler* sampler;
	GL::Technique technique;
	GL::Object quad_object;
	GL::ObjectInstance quad_instance;
	GL::Text text;
	std::string text_content;

public:
	/// Takes the view's camera and content; key_error for a missing built-in file.
	DeveloperUI(GL::View& view, Resources& resources);
	~DeveloperUI() override;

	/// The view the demo renders into.
	GL::View& get_view() { return offscreen_view; }
	const GL::Camera& get_camera() const { return camera; }
	const GL::Text& get_text() const { return text; }
	const std::string& get_text_content() const { return text_content; }

	/// Shows the beat as "bar / beat", four beats to the bar, truncated toward zero.
	void set_beat(float beat);

	void setup_frame(GL::Renderer&) override;
	void render(GL::Renderer&, GL::Tag) override;
};

} // namespace DemoScene
} // namespace Qor

#endif
