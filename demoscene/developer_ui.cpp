/*
 * Puts the demo's picture and a beat counter into a window view in two steps: setup_frame renders
 * the offscreen view, then render draws its texture on a quad with the text after it. The
 * constructor hooks this object and its camera into the window view and the destructor unhooks
 * them, so the view must outlive this object.
 */
#include "demoscene/developer_ui.h"
#include "core/format.h"
#include "core/stringcodec/utf8.h"
#include "datafile/collection_item_type.h"
#include "demoscene/resources.h"
#include "gl/frame_format.h"
#include "gl/matrix.h"
#include "gl/mesh.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/render/detail/state_push.h"
#include "gl/render/renderer.h"
#include "gl/texture_2d.h"

namespace Qor {
namespace DemoScene {

namespace {

GL::FrameFormat image_format()
{
	return GL::FrameFormat(GL::make_typed_attachment(GL::make_indexed_attachment(GL::COLOR_ATTACHMENT, 4), GL::RGBA8));
}

} // namespace

DeveloperUI::DeveloperUI(GL::View& view, Resources& resources):
	target_view(view),
	offscreen_view(view.get_width(), view.get_height(), image_format()),
	quad_mesh(&resources.get<GL::Mesh>("ui_quad.mesh")),
	sampler(&resources.get<GL::Sampler>("linear_clamp.samp")),
	quad_object(quad_mesh, &technique),
	quad_instance(quad_object),
	text(resources.get_ui_font(), &resources.get_ui_text_technique())
{
	GL::RenderMethod& method = technique.add_method(GL::Tag());
	method.set_shader_program(&resources.get<GL::Program>("ui.glsl.shader"), nullptr);
	method.set_texture(GL::Tag("image"), &offscreen_view.get_render_target().get_target_texture(0u), sampler);

	float width = static_cast<float>(view.get_width());
	float height = static_cast<float>(view.get_height());
	camera.set_orthographic(width, height);
	// Centred at half the size, the camera sees x from 0 to width and y from 0 to height: for a
	// 1280 x 720 view it sits at (640, 360).
	camera.set_position(GL::Vector3(width*0.5f, height*0.5f, 0.0f));
	camera.set_depth_clip(-1.0f, 1.0f);

	view.set_camera(&camera);
	view.set_content(this);

	quad_instance.set_matrix(GL::Matrix::scaling(GL::Vector3(width, height, 1.0f)));
	text.set_matrix(GL::Matrix::translation(GL::Vector3(10.0f, height-30.0f, 0.0f))*
		GL::Matrix::scaling(GL::Vector3(20.0f, 20.0f, 20.0f)));
}

// Each pointer is cleared only while it is still this object's own, so a camera or content set
// later by others stays.
DeveloperUI::~DeveloperUI()
{
	// The window view would go on drawing freed members.
	if(target_view.get_camera()==&camera)
		target_view.set_camera(nullptr);
	if(target_view.get_content()==this)
		target_view.set_content(nullptr);
}

void DeveloperUI::set_beat(float beat)
{
	// Bars and beats both count from 0: beat 13.7 gives n = 13, shown as "3 / 1".
	int n = static_cast<int>(beat);
	text_content = format("%d / %d", n/4, n%4);
	StringCodec::Utf8::Decoder decoder(StringCodec::THROW);
	text.set_text(text_content, decoder);
}

void DeveloperUI::setup_frame(GL::Renderer& renderer)
{
	offscreen_view.render(renderer);
}

void DeveloperUI::render(GL::Renderer& renderer, GL::Tag tag)
{
	GL::Internal::StatePush push(renderer);
	quad_instance.render(renderer, tag);
	text.render(renderer, tag);
}

} // namespace DemoScene
} // namespace Qor
