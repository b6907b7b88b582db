// Reads arbitrary sequence files (text, binary or JSON form) into a demo that has a placeable
// "thing", an animation "a.anim" and a logging action "mark", then runs the timeline for a while:
// errors are fine, crashes, hangs and runaway allocations are not.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include "datafile/collection_item_type.h"
#include "core/io/memory.h"
#include "core/variant.h"
#include "datafile/derived_object_loader.h"
#include "datafile/parser.h"
#include "demoscene/action.h"
#include "demoscene/demo.h"
#include "demoscene/sequencer_loader.h"
#include "gl/animation/animation.h"
#include "gl/render/placeable.h"
#include "gl/render/view.h"
#include "gl/resources/resources.h"

namespace {

class Mark: public Qor::DemoScene::Action
{
public:
	class Loader: public Qor::DataFile::DerivedObjectLoader<Mark, Qor::DemoScene::Action::Loader>
	{
	public:
		Loader(Mark& m, Qor::DemoScene::Demo& d):
			DerivedObjectLoader<Mark, Qor::DemoScene::Action::Loader>(m, d)
		{ add("weight", &Mark::weight); }
	};

	float weight = 1.0f;
	float sum = 0.0f;

	void validate() const override
	{
		if(!(weight>=0.0f))
			throw std::logic_error("bad weight");
	}

	void tick(float, float delta) override { sum += weight*delta; }
};

class NoView: public Qor::GL::View
{
public:
	const Qor::GL::Framebuffer& get_target() const override { throw std::logic_error("NoView::get_target"); }
};

struct Thing: Qor::GL::Placeable
{ };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	NoView view;
	Qor::GL::Resources resources(false);
	auto anim = std::make_unique<Qor::GL::Animation>();
	anim->add_keyframe_owned(Qor::Time::TimeDelta(0), std::make_unique<Qor::GL::KeyFrame>());
	anim->add_keyframe_owned(Qor::Time::TimeDelta(1000000), std::make_unique<Qor::GL::KeyFrame>());
	resources.add("a.anim", std::move(anim));
	Thing thing;

	Qor::DemoScene::Demo demo(view, resources);
	demo.get_things()["thing"] = Qor::Variant(static_cast<Qor::GL::Placeable*>(&thing));
	demo.get_sequencer().register_action_type<Mark>("mark");

	try
	{
		Qor::IO::Memory mem(reinterpret_cast<const char*>(data), size);
		Qor::DataFile::Parser parser(mem, "fuzz.seq");
		Qor::DemoScene::Sequencer::Loader loader(demo.get_sequencer(), demo);
		loader.load(parser);
	}
	catch(const std::exception&)
	{ }

	try
	{
		// A few steps over a long stretch: every window is cut at its starts and ends.
		for(int i=0; i<8; ++i)
			demo.get_sequencer().tick(Qor::Time::TimeDelta(4000000));
	}
	catch(const std::exception&)
	{ }
	return 0;
}
