/*
 * Assembles the demo in its constructor, where the order matters: action keywords are registered
 * first, then the stage publishes its things, and last the timeline file is parsed against both.
 */
#include "demo/lorvaneparty6.h"
#include "core/io/exceptions.h"
#include "core/io/seekable.h"
#include "datafile/collection.h"
#include "datafile/parser.h"
#include "demoscene/sequencer_loader.h"
#include "gl/render/view.h"

using namespace Qor;

namespace {

const char sequence_file[] = "lorvaneparty6.demo";

} // namespace

// The view's height becomes the edge of the kaleidoscope's square target, so a 1920 by 1080 view
// gives 1080 by 1080.
LorvaneParty6::LorvaneParty6(GL::View& view, DataFile::Collection& resources):
	Demo(view, resources),
	stage(view.get_height(), resources)
{
	// Registered before the file is read: its blocks only take keywords known by then.
	DemoScene::Sequencer& seq = get_sequencer();
	seq.register_action_type<Background::SetShader>("set_background");
	seq.register_action_type<Kaleidoscope::Rotate>("rotate_kaleidoscope");
	seq.register_action_type<Kaleidoscope::AdjustWedge>("kaleidoscope_wedge");
	seq.register_action_type<KaleidoscopeStage::ShowSprite>("show_sprite");
	seq.register_action_type<KaleidoscopeStage::ShowText>("show_text");
	seq.register_action_type<KaleidoscopeStage::Swing>("swing");

	// Also ahead of the load, because the loaders look names up as they read them and an unknown
	// one throws key_error.
	add_stage("kaleidoscope", stage);

	std::unique_ptr<IO::Seekable> io = resources.open_raw(sequence_file);
	if(!io)
		throw IO::file_not_found(sequence_file);
	DataFile::Parser parser(*io, sequence_file);
	DemoScene::Sequencer::Loader loader(seq, *this);
	loader.load(parser);
}

LorvaneParty6::~LorvaneParty6() = default;
