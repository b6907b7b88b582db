/*
 * Holds the picture that the timeline edits: an ordered scene of the background and the shown
 * items, which the kaleidoscope draws and a sequence template turns into a view's pipeline. The
 * constructor loads the resources and checks the template, and setup builds the pipeline from it.
 * The actions add and remove items through show and hide. The item list owns the renderables while
 * the scene only refers to them, so the two must change together.
 */
#include "demo/kaleidoscope_stage.h"
#include <algorithm>
#include "datafile/collection.h"
#include "datafile/collection_item_type.h"
#include "datafile/exceptions.h"
#include "demoscene/sequencer.h"
#include "gl/material/technique.h"
#include "gl/matrix.h"
#include "gl/render/font.h"
#include "gl/render/placeable.h"
#include "gl/sequence/sequence.h"
#include "gl/sequence/sequence_builder.h"
#include "gl/sequence/sequence_template.h"

using namespace Qor;

KaleidoscopeStage::KaleidoscopeStage(unsigned size, DataFile::Collection& res):
	resources(res),
	sequence_template(res.get<GL::SequenceTemplate>("kaleidoscope.seq")),
	font(res.get<GL::Font>("minya-nouvelle-36-sdf.font")),
	text_technique(res.get<GL::Technique>("text_outline.tech")),
	background(res),
	background_ticker(background),
	kaleidoscope(size, content, res)
{
	// Found now, with the file's name, rather than as a bare key when the stage is first shown.
	const auto& slots = sequence_template.get_renderables();
	if(std::none_of(slots.begin(), slots.end(), [](const GL::SequenceTemplate::Renderable& r){ return r.slot_name=="content"; }))
		throw DataFile::data_error("kaleidoscope.seq", 0, "no renderable \"content\" for the kaleidoscope to draw");
	// Added first, so that the items appended later come after it in the scene's order.
	content.add(background);
	camera.set_orthographic(2, 2);
	camera.set_depth_clip(-1, 1);
}

// Each pointer is stored under its own class, and a lookup must ask for exactly that type. Under
// the prefix "kaleidoscope." the timeline's name for the mirror is "kaleidoscope.kaleidoscope".
void KaleidoscopeStage::add_things(DemoScene::Demo::ThingMap& things, const std::string& prefix)
{
	// The content camera is the kaleidoscope's own, so unlike other stages no camera is published.
	things[prefix+"kaleidoscope"] = &kaleidoscope;
	things[prefix+"background"] = &background;
	things[prefix+"fade"] = &fade;
}

void KaleidoscopeStage::add_static_actions(DemoScene::Sequencer& sequencer)
{
	sequencer.add_static_action(background_ticker);
}

void KaleidoscopeStage::setup(GL::View& view)
{
	GL::SequenceBuilder builder(sequence_template);
	builder.set_renderable("content", kaleidoscope);
	for(const GL::SequenceTemplate::PostProcessorEntry& p: sequence_template.get_postprocessors())
		if(p.slot_name=="fade")
			builder.set_postprocessor("fade", fade);
	pipeline = builder.build(view);
}

// The factors apply from right to left: scale, shift the pivot to the origin, turn, shift back,
// move to the position. The pivot is therefore in units after scaling: with a pivot of (0, 0.25,
// 0) the point 0.25 above the position stays still at any angle and scale.
GL::Matrix KaleidoscopeStage::placement(const Item& item, float angle)
{
	const GL::Vector3 p(item.position.x, item.position.y, 0.0f);
	const GL::Vector3 s(item.scale, item.scale, item.scale);
	// Without a turn the two pivot shifts cancel out, so they are left out.
	if(angle==0.0f)
		return GL::Matrix::translation(p)*GL::Matrix::scaling(s);
	return GL::Matrix::translation(p)*GL::Matrix::translation(item.pivot)*
		GL::Matrix::rotation(angle, GL::Vector3(0.0f, 0.0f, 1.0f))*GL::Matrix::translation(-item.pivot)*
		GL::Matrix::scaling(s);
}

GL::Renderable& KaleidoscopeStage::show(Item&& item)
{
	items.push_back(std::move(item));
	// This reference holds only until the vector next changes, but the renderable is on the heap
	// and keeps its address when the vector grows.
	Item& shown = items.back();
	dynamic_cast<GL::Placeable&>(*shown.renderable).set_matrix(placement(shown, 0.0f));
	content.add(*shown.renderable);
	return *shown.renderable;
}

void KaleidoscopeStage::hide(const GL::Renderable* renderable)
{
	// Only addresses are compared, so the pointer passed in is never followed.
	auto i = std::find_if(items.begin(), items.end(), [renderable](const Item& it){ return it.renderable.get()==renderable; });
	if(i==items.end())
		return;
	// The scene must let go before the erase deletes the renderable, or it would keep a dangling
	// reference.
	content.remove(*i->renderable);
	items.erase(i);
}
