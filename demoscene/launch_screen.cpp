/*
 * Draws three text lines through a view that holds this object as its content and the member
 * camera as its camera. The resources must already have their UI font and technique when the
 * constructor runs. The public render starts the view's drawing, which comes back to the private
 * render with a renderer. The destructor still reads the view, so the view must outlive the
 * screen.
 */
#include "demoscene/launch_screen.h"
#include "core/format.h"
#include "core/stringcodec/utf8.h"
#include "demoscene/resources.h"
#include "gl/frame_format.h"
#include "gl/framebuffer.h"
#include "gl/matrix.h"
#include "gl/pipeline/clear_value.h"
#include "gl/render/renderer.h"
#include "gl/render/view.h"

namespace Qor {
namespace DemoScene {

namespace {

// Baselines 1.2 font units apart at 48 units per font unit, the middle one through the centre.
void place_line(GL::Text& text, unsigned index)
{
	text.set_alignment(GL::Text::ALIGN_CENTER, GL::Text::ALIGN_BASELINE);
	GL::Matrix m;
	m = m*GL::Matrix::scaling(GL::Vector3(48.0f, 48.0f, 48.0f));
	// The offset is multiplied in after the scaling, so it counts in font units: index 0 gives
	// 1.2*48 = 57.6 units above the centre, index 2 the same below.
	m = m*GL::Matrix::translation(GL::Vector3(0.0f, (1.0f-static_cast<float>(index))*1.2f, 0.0f));
	text.set_matrix(m);
}

void set_line_text(GL::Text& text, const std::string& content)
{
	StringCodec::Utf8::Decoder decoder;
	text.set_text(content, decoder);
}

} // namespace

LaunchScreen::LaunchScreen(GL::View& v, Resources& resources):
	view(v),
	font(resources.get_ui_font()),
	technique(&resources.get_ui_text_technique()),
	countdown_text(font, technique),
	enter_text(font, technique),
	esc_text(font, technique)
{
	place_line(countdown_text, 0);
	place_line(enter_text, 1);
	set_line_text(enter_text, "Press ENTER now to remain windowed");
	place_line(esc_text, 2);
	set_line_text(esc_text, "Press ESC at any time to exit");

	camera.set_orthographic(1920.0f, 1080.0f);
	camera.set_depth_clip(-1.0f, 1.0f);

	// Registered after the texts and camera are set up: had one of those steps thrown, no
	// destructor would run to take these pointers out again.
	view.set_camera(&camera);
	view.set_content(this);
}

LaunchScreen::~LaunchScreen()
{
	// The view would render freed memory; without content it draws nothing.
	if(view.get_camera()==&camera)
		view.set_camera(nullptr);
	if(view.get_content()==static_cast<GL::Renderable*>(this))
		view.set_content(nullptr);
}

void LaunchScreen::set_countdown(int seconds)
{
	// The field starts at 0 and the constructor sets no text for this line, so it stays without
	// text until the first nonzero value.
	if(seconds==countdown)
		return;
	countdown = seconds;
	set_line_text(countdown_text, format("Going fullscreen in %d...", countdown));
}

void LaunchScreen::render()
{
	view.render();
}

void LaunchScreen::render(GL::Renderer& renderer, GL::Tag)
{
	renderer.push_state();
	try
	{
		// Filled in the order of the framebuffer's format, and never past the seventh entry.
		// Without a framebuffer the values stay as default-constructed.
		GL::ClearValue values[7];
		if(const GL::Framebuffer* fbo = renderer.get_framebuffer())
		{
			unsigned n = 0;
			for(GL::FrameAttachment a: fbo->get_format())
			{
				unsigned kind = GL::get_attachment_kind(a);
				if(kind==GL::DEPTH_KIND || kind==GL::STENCIL_KIND)
					values[n] = GL::ClearValue(1.0f, 0);
				else
					values[n] = GL::ClearValue(GL::Color(0.0f, 0.0f, 0.0f, 1.0f));
				if(++n==7)
					break;
			}
		}
		renderer.clear(values);
		countdown_text.render(renderer, GL::Tag());
		enter_text.render(renderer, GL::Tag());
		esc_text.render(renderer, GL::Tag());
	}
	catch(...)
	{
		renderer.pop_state();
		throw;
	}
	renderer.pop_state();
}

} // namespace DemoScene
} // namespace Qor
