/*
 * Draws a content renderable into an offscreen texture, then draws a mesh that samples this
 * texture. setup_frame has to run before render in a frame, since it fills both the texture and
 * the edge uniforms that render uses.
 */
#include "demo/kaleidoscope.h"
#include <cmath>
#include "datafile/collection.h"
#include "datafile/collection_item_type.h"
#include "gl/color.h"
#include "gl/frame_format.h"
#include "gl/mesh.h"
#include "gl/pipeline/clear_value.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/pixel_format.h"
#include "gl/render/renderer.h"
#include "gl/texture_2d.h"

using namespace Qor;

namespace {

GL::FrameFormat target_format()
{
	GL::FrameFormat format(GL::make_typed_attachment(GL::COLOR_ATTACHMENT, GL::RGBA16F));
	// A multisampled target has to be resolved before its texture is sampled; setup_frame does so.
	format.set_samples(4);
	return format;
}

} // namespace

Kaleidoscope::Kaleidoscope(unsigned size, GL::Renderable& c, DataFile::Collection& resources):
	content(c),
	target(size, size, target_format())
{
	mesh = &resources.get<GL::Mesh>("kaleidoscope.mesh");
	program = &resources.get<GL::Program>("kaleidoscope.glsl.shader");
	sampler = &resources.get<GL::Sampler>("linear_clamp.samp");
	// Three quarters of a turn: the centre line has direction (0, -1).
	angle = 3*static_cast<float>(M_PI)/2;
	wedge_angle = static_cast<float>(M_PI)/3;
	camera.set_orthographic(2, 2);
	camera.set_depth_clip(-1, 1);
	shdata.uniform("edge_width", 0.0035f);
}

void Kaleidoscope::setup_frame(GL::Renderer& renderer)
{
	// Runs before the target is bound, so the content can prepare its own frame under the caller's
	// state.
	content.setup_frame(renderer);

	renderer.push_state();
	renderer.set_framebuffer(&target.get_framebuffer());
	renderer.set_camera(camera);
	const GL::ClearValue zero(GL::Color(0.0f, 0.0f, 0.0f, 0.0f));
	renderer.clear(&zero);
	content.render(renderer, GL::Tag());
	renderer.resolve_multisample();

	// The edges lie half the opening to either side of the centre line. With the initial 270 and
	// 60 degrees they are at 300 and 240, so edge1 is about (0.5, -0.87), edge2 (-0.5, -0.87) and
	// inside (0, -0.5).
	float h = 0.5f*wedge_angle;
	shdata.uniform("edge1", std::cos(angle+h), std::sin(angle+h));
	shdata.uniform("edge2", std::cos(angle-h), std::sin(angle-h));
	shdata.uniform("inside", 0.5f*std::cos(angle), 0.5f*std::sin(angle));
	renderer.pop_state();
}

void Kaleidoscope::render(GL::Renderer& renderer, GL::Tag tag)
{
	if(tag!=GL::Tag() || wedge_angle<=0)
		return;

	renderer.push_state();
	renderer.set_shader_program(program, &shdata);
	renderer.set_texture("content", &target.get_target_texture(0), sampler);
	// Drawing may upload the mesh's buffers; the collection still owns it.
	const_cast<GL::Mesh*>(mesh)->draw(renderer);
	renderer.pop_state();
}
