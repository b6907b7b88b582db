/*
 * Draws a list of steps, then runs postprocessors over the picture. With a frame format the steps
 * go to a target of the sequence's own and the passes alternate between two single-sampled ones,
 * the last pass drawing into the framebuffer that was current when render was called. Without a
 * format the steps draw straight into that framebuffer and postprocessors are refused. Renderables
 * and postprocessors are borrowed unless they are also given to add_owned.
 */
#include "gl/sequence/sequence.h"
#include <stdexcept>
#include "gl/error.h"
#include "gl/framebuffer.h"
#include "gl/material/lighting.h"
#include "gl/pipeline/clear_value.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "gl/sequence/detail/state_push.h"
#include "gl/sequence/postprocessor.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

// A void pointer has lost its type, so the matching delete is stored beside it. T must be the very
// pointer type that was converted to void*, which is why each add_owned overload names its own
// parameter's type.
template<typename T>
void delete_as(void* p)
{
	delete static_cast<T*>(p);
}

} // namespace

const Tag Sequence::noclear_tag = "noclear";

Sequence::Step::Step(Tag t, Renderable& r):
	tag(t),
	renderable(&r)
{ }


Sequence::Sequence() = default;

Sequence::Sequence(unsigned w, unsigned h, const FrameFormat& format):
	width(w),
	height(h),
	target_format(format)
{
	if(format.empty())
		throw invalid_argument("Sequence::Sequence");

	// The postprocessors alternate between these two, which hold one sample per pixel whatever the
	// format asks for; only the steps draw into target_ms.
	FrameFormat single = format;
	single.set_samples(1);
	target[0] = make_unique<RenderTarget>(width, height, single);
	target[1] = make_unique<RenderTarget>(width, height, single);
	if(format.get_samples()>1)
		target_ms = make_unique<RenderTarget>(width, height, format);
}

Sequence::~Sequence()
{
	for(const OwnedObject& o: owned_data)
		o.delete_func(o.pointer);
	target_ms.reset();
	target[1].reset();
	target[0].reset();
}

void Sequence::set_clear_colors(const vector<Color>& colors)
{
	// Setting any one clear value turns on clearing for the whole framebuffer, not just for the
	// attachments that value concerns.
	clear_colors = colors;
	clear_enabled = true;
}

void Sequence::set_clear_depth(float d)
{
	clear_depth = d;
	clear_enabled = true;
}

void Sequence::set_clear_stencil(int s)
{
	clear_stencil = s;
	clear_enabled = true;
}

Sequence::Step& Sequence::add_step(Tag tag, Renderable& r)
{
	steps.emplace_back(tag, r);
	return steps.back();
}

void Sequence::add_postprocessor(PostProcessor& pp)
{
	// The passes read their input from the targets, which exist only when a format was given.
	if(target_format.empty())
		throw invalid_operation("Sequence::add_postprocessor");
	postprocessors.push_back(&pp);
}

void Sequence::add_owned(Renderable* r)
{
	owned_data.push_back(OwnedObject{ r, &delete_as<Renderable> });
}

void Sequence::add_owned(PostProcessor* p)
{
	owned_data.push_back(OwnedObject{ p, &delete_as<PostProcessor> });
}

void Sequence::setup_frame(Renderer& renderer)
{
	for(const Step& s: steps)
		s.get_renderable().setup_frame(renderer);
}

void Sequence::finish_frame()
{
	for(const Step& s: steps)
		s.get_renderable().finish_frame();
}

void Sequence::render(Renderer& renderer, Tag tag)
{
	if(tag!=Tag() && tag!=noclear_tag)
		return;

	{
		// This scope must end before the postprocessors start: it gives back the caller's
		// framebuffer, where the last pass draws. The resolve names no framebuffer, so it has to
		// run inside, while the steps' target is still set.
		Internal::StatePush push(renderer);
		if(target[0])
			renderer.set_framebuffer(&(target_ms ? target_ms : target[0])->get_framebuffer());
		if(clear_enabled && tag!=noclear_tag)
			clear(renderer);
		render_steps(renderer);
		if(target_ms)
			renderer.resolve_multisample();
	}

	if(target[0] && !postprocessors.empty())
		render_postprocessors(renderer);
}

void Sequence::clear(Renderer& renderer) const
{
	const Framebuffer* fbo = renderer.get_state().framebuffer;
	if(!fbo)
		throw invalid_operation("Sequence::render");

	ClearValue values[7];
	unsigned color_index = 0;
	const FrameFormat& format = fbo->get_format();
	unsigned n = 0;
	for(FrameAttachment a: format)
	{
		unsigned kind = get_attachment_kind(a);
		if(kind==DEPTH_KIND)
			values[n].depth_stencil.depth = clear_depth;
		else if(kind==STENCIL_KIND)
			values[n].depth_stencil.stencil = clear_stencil;
		else
		{
			// color_index counts colour attachments alone, so a depth attachment does not use up a
			// colour. With two clear colours and three colour attachments, the third gets the
			// first colour again.
			if(color_index<clear_colors.size())
				values[n].color = clear_colors[color_index];
			else if(!clear_colors.empty())
				values[n].color = clear_colors.front();
			++color_index;
		}
		if(++n==7)
			break;
	}
	renderer.clear(values);
}

void Sequence::render_steps(Renderer& renderer) const
{
	for(const Step& s: steps)
	{
		// One push per step, so that its tests and lighting end with it and do not affect the next
		// step.
		Internal::StatePush push(renderer);
		renderer.set_depth_test(&s.get_depth_test());
		renderer.set_stencil_test(&s.get_stencil_test());
		if(const Lighting* l = s.get_lighting())
			renderer.add_shader_data(l->get_shader_data());
		s.get_renderable().render(renderer, s.get_tag());
	}
}

void Sequence::render_postprocessors(Renderer& renderer) const
{
	const RenderTarget* source = (target_ms ? target_ms : target[0]).get();
	size_t n = postprocessors.size();
	for(size_t i=0; i<n; ++i)
	{
		Internal::StatePush push(renderer);
		renderer.set_depth_test(nullptr);
		renderer.set_stencil_test(nullptr);
		renderer.set_blend(nullptr);
		// dest alternates between target[1] and target[0], so a pass does not draw into what it
		// reads. With three passes, pass 0 reads the steps' target and writes target[1], pass 1
		// reads that and writes target[0], and pass 2 reads target[0] and, being last, sets no
		// framebuffer and draws into the caller's.
		const RenderTarget* dest = target[1-i%2].get();
		if(i+1<n)
			renderer.set_framebuffer(&dest->get_framebuffer());
		const Texture2D& color = source->get_target_texture(COLOR_ATTACHMENT);
		const Texture2D& depth = source->get_target_texture(DEPTH_ATTACHMENT);
		postprocessors[i]->render(renderer, color, depth);
		source = dest;
	}
}

} // namespace GL
} // namespace Qor
