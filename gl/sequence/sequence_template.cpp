/*
 * Reads a sequence description statement by statement into a SequenceTemplate. The main loader
 * appends slots, steps and post-processor entries in the order of the file, and hands nested
 * blocks to smaller loaders that write into the template itself or into a local entry, which is
 * stored once its block has been read. Names of renderables, lightings and nested templates are
 * looked up in the collection while loading; slot names are only stored, and SequenceBuilder
 * checks them when it builds.
 */
#include "gl/sequence/sequence_template.h"
#include <string>
#include "core/format.h"
#include "datafile/collection_item_type.h"
#include "datafile/exceptions.h"
#include "gl/device.h"
#include "gl/error.h"
#include "gl/material/lighting.h"
#include "gl/render/renderable.h"

using namespace std;

namespace Qor {
namespace GL {

SequenceTemplate::Loader::Loader(SequenceTemplate& t, DataFile::Collection& c):
	Loader(t, &c)
{ }

SequenceTemplate::Loader::Loader(SequenceTemplate& t, DataFile::Collection* c):
	CollectionObjectLoader<SequenceTemplate>(t, c)
{
	// One map serves every loader of this class, which works because init_actions registers
	// pointers to members and nothing tied to one object.
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void SequenceTemplate::Loader::init_actions()
{
	add("hdr", &SequenceTemplate::hdr);
	add("clear", &Loader::clear);
	add("effect", &Loader::effect);
	// A keyword registered twice takes two forms, told apart by their arguments: here one number
	// sets an exact sample count and two set a range.
	add("multisample", &Loader::multisample);
	add("multisample", &Loader::multisample_range);
	add("postprocessor", &Loader::postprocessor);
	add("postprocessor", &Loader::postprocessor_slot);
	add("renderable", &Loader::renderable);
	add("renderable", &Loader::renderable_named);
	add("sequence", &Loader::sequence);
	add("step", &Loader::step);
}

void SequenceTemplate::Loader::clear()
{
	ClearLoader ldr(obj);
	load_sub(ldr);
	// Even an empty block turns clearing on, with the defaults of depth 1, stencil 0 and no
	// colors.
	obj.clear_enabled = true;
}

void SequenceTemplate::Loader::effect(const string& slot)
{
	TemplateLoader<Effect> ldr(&get_collection());
	load_sub(ldr);
	Renderable rend;
	// Null when the block has no type; the slot is then as open as a bare renderable, and the
	// builder's caller has to fill it.
	rend.effect_template = ldr.take_object();
	rend.slot_name = slot;
	obj.renderables.push_back(move(rend));
}

void SequenceTemplate::Loader::multisample(unsigned n)
{
	multisample_range(n, n);
}

// Only the lower bound can be refused: with a device maximum of 4, a range of 2 to 8 passes and
// the builder later settles on 4. Without a current device the check is left to the builder.
void SequenceTemplate::Loader::multisample_range(unsigned low, unsigned high)
{
	// Refused here, where the file and line are known, rather than when a view is built.
	if(Device::has_current())
	{
		const unsigned max_samples = Device::get_current().get_info().limits.max_samples;
		if(low>max_samples)
			throw incompatible_data(format("multisample %d needs more samples than the device's maximum of %d", low, max_samples));
	}
	obj.required_multisample = low;
	obj.max_multisample = high;
}

void SequenceTemplate::Loader::postprocessor()
{
	postprocessor_slot(string());
}

void SequenceTemplate::Loader::postprocessor_slot(const string& slot)
{
	TemplateLoader<PostProcessor> ldr(&get_collection());
	load_sub(ldr);
	PostProcessorEntry entry;
	entry.postprocessor_template = ldr.take_object();
	// Only a named slot can be filled later; an unnamed pass needs its type now.
	if(!entry.postprocessor_template && slot.empty())
		throw DataFile::bad_definition("postprocessor without a type statement or a slot name");
	entry.slot_name = slot;
	obj.postprocessors.push_back(move(entry));
}

void SequenceTemplate::Loader::renderable(const string& slot)
{
	Renderable rend;
	rend.slot_name = slot;
	obj.renderables.push_back(move(rend));
}

void SequenceTemplate::Loader::renderable_named(const string& slot, const string& name)
{
	Renderable rend;
	rend.renderable = &get_collection().get<GL::Renderable>(name);
	rend.slot_name = slot;
	obj.renderables.push_back(move(rend));
}

void SequenceTemplate::Loader::sequence(const string& slot, const string& name)
{
	// The collection refuses a template that is still being loaded, so a cycle ends here.
	Renderable rend;
	rend.sequence_template = &get_collection().get<SequenceTemplate>(name);
	rend.slot_name = slot;
	SequenceLoader ldr(rend);
	load_sub(ldr);
	obj.renderables.push_back(move(rend));
}

void SequenceTemplate::Loader::step(const string& tag, const string& slot)
{
	Step stp;
	stp.tag = tag;
	stp.renderable_slot = slot;
	Step::Loader ldr(stp, &get_collection());
	// The index counts the steps stored so far, so each step of a template gets its own name: the
	// second one in main.seq becomes "main.seq: step_1", and its inline lighting "main.seq:
	// step_1: lighting".
	ldr.set_source(get_source_name()+": step_"+to_string(obj.steps.size()));
	load_sub(ldr);
	obj.steps.push_back(move(stp));
}


SequenceTemplate::ClearLoader::ClearLoader(SequenceTemplate& t):
	ObjectLoader<SequenceTemplate>(t)
{
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void SequenceTemplate::ClearLoader::init_actions()
{
	add("color", &ClearLoader::color);
	add("depth", &ClearLoader::depth);
	add("stencil", &ClearLoader::stencil);
}

void SequenceTemplate::ClearLoader::depth(float d)
{
	obj.clear_depth = d;
}

void SequenceTemplate::ClearLoader::stencil(int s)
{
	obj.clear_stencil = s;
}

void SequenceTemplate::ClearLoader::color(float r, float g, float b, float a)
{
	// Appends, so colors keep the order of the block, while a repeated depth or stencil replaces
	// the earlier value.
	obj.clear_colors.emplace_back(r, g, b, a);
}


SequenceTemplate::SequenceLoader::SequenceLoader(Renderable& r):
	ObjectLoader<Renderable>(r)
{
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void SequenceTemplate::SequenceLoader::init_actions()
{
	add("renderable", &SequenceLoader::renderable);
}

void SequenceTemplate::SequenceLoader::renderable(const string& nested, const string& slot)
{
	// A nested name bound twice keeps the last slot. Neither name is checked here; the builder
	// throws key_error for one that is no slot when it fills the nested sequence.
	obj.sequence_renderables[nested] = slot;
}


SequenceTemplate::Step::Loader::Loader(Step& s, DataFile::Collection* c):
	CollectionObjectLoader<Step>(s, c)
{
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void SequenceTemplate::Step::Loader::init_actions()
{
	add("depth_test", &Loader::depth_test);
	add("depth_test", &Loader::depth_compare);
	add("lighting", &Loader::lighting);
	add("lighting", &Loader::lighting_inline);
	add("stencil_test", &Loader::stencil_test);
}

void SequenceTemplate::Step::Loader::depth_test()
{
	DepthTest::Loader ldr(obj.depth_test);
	load_sub(ldr);
}

void SequenceTemplate::Step::Loader::depth_compare(Predicate pred)
{
	// Replaces the whole test, including what a depth_test block set earlier in the step.
	obj.depth_test = DepthTest(pred, true);
}

void SequenceTemplate::Step::Loader::lighting(const string& name)
{
	obj.lighting = &get_collection().get<Lighting>(name);
}

void SequenceTemplate::Step::Loader::lighting_inline()
{
	// Stored under the step's name, so that it can be looked up like any other lighting.
	DataFile::Collection& coll = get_collection();
	const string name = get_source_name()+": lighting";
	auto lighting = make_unique<Lighting>();
	{
		Lighting::Loader ldr(*lighting, coll);
		ldr.set_source(name);
		load_sub(ldr);
	}
	// Taken before the move, which leaves the unique_ptr null; the collection then owns the
	// lighting and the step only points at it.
	const Lighting* stored = lighting.get();
	coll.add(name, move(lighting));
	obj.lighting = stored;
}

void SequenceTemplate::Step::Loader::stencil_test()
{
	StencilTest::Loader ldr(obj.stencil_test);
	load_sub(ldr);
}

} // namespace GL
} // namespace Qor
