/*
 * Turns a template's slots, steps and post-processor entries into the contents of a Sequence. The
 * constructor lists the slot names, the setters fill them, and the void build resolves each slot
 * to an object before it adds the steps and post-processors that point at those objects. The
 * overloads that return a sequence create one first, with render targets only where
 * post-processing needs them, and fill it through that same build.
 */
#include "gl/sequence/sequence_builder.h"
#include <algorithm>
#include <vector>
#include "core/exceptions.h"
#include "gl/device.h"
#include "gl/error.h"
#include "gl/framebuffer.h"
#include "gl/render/view.h"
#include "gl/sequence/postprocessor.h"
#include "gl/sequence/sequence.h"
#include "gl/sequence/sequence_template.h"

using namespace std;

namespace Qor {
namespace GL {

SequenceBuilder::SequenceBuilder(const SequenceTemplate& t):
	tmpl(t)
{
	// Every renderable slot gets an entry, null when the template leaves it open, so the setter
	// can tell an unfilled slot from an unknown name.
	for(const SequenceTemplate::Renderable& r: tmpl.get_renderables())
		renderables[r.slot_name] = r.renderable;
	for(const SequenceTemplate::PostProcessorEntry& p: tmpl.get_postprocessors())
		if(!p.slot_name.empty())
			postprocessors[p.slot_name] = nullptr;
}

void SequenceBuilder::set_renderable(const string& slot, Renderable& r)
{
	auto i = renderables.find(slot);
	if(i==renderables.end())
		throw key_error(slot);
	i->second = &r;
}

void SequenceBuilder::set_postprocessor(const string& slot, PostProcessor& p)
{
	auto i = postprocessors.find(slot);
	if(i==postprocessors.end())
		throw key_error(slot);
	i->second = &p;
}

void SequenceBuilder::build(Sequence& sequence) const
{
	// A copy, because the objects made below belong to this one sequence; kept in the member map
	// they would be reused by the next build.
	map<string, Renderable*> final_renderables = renderables;
	vector<const SequenceTemplate::Renderable*> nested;
	for(const SequenceTemplate::Renderable& r: tmpl.get_renderables())
	{
		Renderable*& slot = final_renderables[r.slot_name];
		// A renderable that is already set wins over the slot's effect or nested sequence, which
		// is then not created.
		if(slot)
			continue;

		if(r.effect_template)
		{
			// The effect sees the slots as filled so far: one that a later entry creates is still
			// null here, so an effect has to come after the effects and sequences it uses.
			unique_ptr<Renderable> effect = r.effect_template->create(final_renderables);
			slot = effect.get();
			sequence.add_owned(effect.release());
		}
		else if(r.sequence_template)
		{
			auto seq = make_unique<Sequence>();
			slot = seq.get();
			sequence.add_owned(static_cast<Renderable*>(seq.release()));
			// Only noted for now: filling waits until every slot has its object, so a binding may
			// name a slot declared further down.
			nested.push_back(&r);
		}
		else
			throw invalid_operation("SequenceBuilder::build");
	}

	for(const SequenceTemplate::Renderable* r: nested)
	{
		SequenceBuilder sub(*r->sequence_template);
		for(const auto& b: r->sequence_renderables)
		{
			auto i = final_renderables.find(b.second);
			if(i==final_renderables.end())
				throw key_error(b.second);
			if(i->second)
				sub.set_renderable(b.first, *i->second);
		}
		sub.build(static_cast<Sequence&>(*final_renderables[r->slot_name]));
	}

	sequence.set_clear_enabled(tmpl.get_clear_enabled());
	if(tmpl.get_clear_enabled())
	{
		sequence.set_clear_colors(tmpl.get_clear_colors());
		sequence.set_clear_depth(tmpl.get_clear_depth());
		sequence.set_clear_stencil(tmpl.get_clear_stencil());
	}

	for(const SequenceTemplate::Step& s: tmpl.get_steps())
	{
		auto i = final_renderables.find(s.renderable_slot);
		if(i==final_renderables.end())
			throw key_error(s.renderable_slot);
		Sequence::Step& step = sequence.add_step(Tag(s.tag), *i->second);
		step.set_depth_test(s.depth_test);
		step.set_stencil_test(s.stencil_test);
		step.set_lighting(s.lighting);
	}

	for(const SequenceTemplate::PostProcessorEntry& p: tmpl.get_postprocessors())
	{
		PostProcessor* proc = nullptr;
		if(!p.slot_name.empty())
			proc = postprocessors.at(p.slot_name);
		if(!proc)
		{
			if(!p.postprocessor_template)
				throw invalid_operation("SequenceBuilder::build");
			unique_ptr<PostProcessor> made = p.postprocessor_template->create(sequence.get_width(), sequence.get_height());
			proc = made.get();
			// add_postprocessor takes no ownership, so one made here is handed over first; one set
			// by the caller stays the caller's.
			sequence.add_owned(made.release());
		}
		sequence.add_postprocessor(*proc);
	}
}

unique_ptr<Sequence> SequenceBuilder::build() const
{
	return fill(make_unique<Sequence>());
}

unique_ptr<Sequence> SequenceBuilder::build(unsigned width, unsigned height) const
{
	return fill(create_sequence(width, height));
}

unique_ptr<Sequence> SequenceBuilder::build(const View& view) const
{
	return build(view.get_width(), view.get_height());
}

unique_ptr<Sequence> SequenceBuilder::build(const Framebuffer& fbo) const
{
	return build(fbo.get_width(), fbo.get_height());
}

unique_ptr<Sequence> SequenceBuilder::fill(unique_ptr<Sequence> sequence) const
{
	// On failure the unique_ptr deletes the sequence and whatever it already owns.
	build(*sequence);
	return sequence;
}

unique_ptr<Sequence> SequenceBuilder::create_sequence(unsigned width, unsigned height) const
{
	if(!width || !height || tmpl.get_postprocessors().empty())
		return make_unique<Sequence>();
	return make_unique<Sequence>(width, height, create_frame_format());
}

FrameFormat SequenceBuilder::create_frame_format() const
{
	// The highest count that both template and device allow. A range of 2 to 8 on a device limited
	// to 4 gives 4; a range of 4 to 8 on one limited to 2 gives 2, below the minimum, and throws.
	unsigned samples = min<unsigned>(tmpl.get_maximum_multisample(), Device::get_current().get_info().limits.max_samples);
	if(samples<tmpl.get_required_multisample())
		throw invalid_operation("SequenceBuilder::create_frame_format");

	PixelFormat color_pf = (tmpl.get_hdr() ? RGBA16F : RGBA8);
	FrameFormat format = (FrameFormat(make_typed_attachment(COLOR_ATTACHMENT, color_pf)), DEPTH_ATTACHMENT);
	format.set_samples(samples);
	return format;
}

} // namespace GL
} // namespace Qor
