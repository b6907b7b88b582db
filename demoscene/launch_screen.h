#ifndef QOR_DEMOSCENE_LAUNCH_SCREEN_H
#define QOR_DEMOSCENE_LAUNCH_SCREEN_H

#include "gl/render/camera.h"
#include "gl/render/renderable.h"
#include "gl/render/text.h"

namespace Qor {
namespace GL {
class Font;
class Technique;
class View;
}

namespace DemoScene {

class Resources;

/**
The window's content while the launcher counts down to full screen: three centred lines on black,
the first showing the seconds left.  Sizes are in units of a 1080-high screen, so the text keeps
its proportion to the window's height.
*/
class LaunchScreen: private GL::Renderable
{
private:
	GL::View& view;
	GL::Font& font;
	GL::Technique* technique;
	GL::Text countdown_text;
	int countdown = 0;
	GL::Text enter_text;
	GL::Text esc_text;
	GL::Camera camera;

public:
	/// Becomes the view's camera and content; std::runtime_error when the resources have no
	/// UI font or technique.
	LaunchScreen(GL::View& view, Resources& resources);
	/// Takes itself out of the view when it is still the view's camera and content.
	~LaunchScreen() override;

	/// Rebuilds the first line only when the value changed.
	void set_countdown(int seconds);
	int get_countdown() const { return countdown; }

	/// Renders the view, which draws this screen and swaps.
	void render();

private:
	void render(GL::Renderer&, GL::Tag) override;
};

} // namespace DemoScene
} // namespace Qor

#endif
