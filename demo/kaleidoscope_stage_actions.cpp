/*
 * Three timeline actions that work on the stage's items: two show a sprite or a line of text for
 * their window, and the third rocks everything shown. The loaders turn keywords into settings,
 * with names resolved to pointers while the file is read. A showing action builds its renderable
 * in start, hands it to the stage, and keeps a raw pointer by which end has it removed. The swing
 * computes each matrix afresh from the item's position, scale and pivot, so no error builds up
 * from tick to tick.
 */
#include <cmath>
#include "core/exceptions.h"
#include "core/format.h"
#include "core/stringcodec/utf8.h"
#include "datafile/collection.h"
#include "datafile/collection_item_type.h"
#include "datafile/exceptions.h"
#include "demo/detail/degrees.h"
#include "demo/kaleidoscope_stage.h"
#include "demo/sprite.h"
#include "demoscene/demo.h"
#include "gl/render/font.h"
#include "gl/render/text.h"
#include "gl/texture_1d.h"
#include "gl/texture_2d.h"
#include "gl/texture_2d_array.h"
#include "gl/texture_3d.h"
#include "gl/texture_cube.h"

using namespace Qor;

namespace {

// Exactly a stage pointer is stored; a stage of another class gives null, which validate reports.
KaleidoscopeStage* find_stage(DemoScene::Demo& demo, const std::string& name)
{
	// Demo::add_stage stores the pointer as a plain Stage*, and a lookup must ask for the stored
	// type exactly, so the narrowing has to be a separate step.
	return dynamic_cast<KaleidoscopeStage*>(demo.lookup_thing(name).value<DemoScene::Stage*>());
}

/// Why a named item cannot serve as a 2D texture, in the data file's words.
std::string not_2d_texture(DataFile::Collection& res, const std::string& name)
{
	const GL::Texture* tex = nullptr;
	try
	{
		tex = res.find<GL::Texture>(name);
	}
	catch(const type_mismatch&)
	{ }
	// Null also covers an item that is no texture at all, whose type mismatch was swallowed above.
	if(!tex)
		return format("'%s' is not a texture; a 2D texture is needed", name);
	// An array texture is also a 3D one: asked first.
	const char* kind = "another kind of texture";
	if(dynamic_cast<const GL::Texture2DArray*>(tex))
		kind = "a 2D array texture";
	else if(dynamic_cast<const GL::Texture3D*>(tex))
		kind = "a 3D texture";
	else if(dynamic_cast<const GL::TextureCube*>(tex))
		kind = "a cube map texture";
	else if(dynamic_cast<const GL::Texture1D*>(tex))
		kind = "a 1D texture";
	return format("Texture '%s' is %s; a 2D texture is needed", name, kind);
}

} // namespace

KaleidoscopeStage::ShowSprite::Loader::Loader(ShowSprite& s, DemoScene::Demo& d):
	DerivedObjectLoader<ShowSprite, DemoScene::Action::Loader>(s, d)
{
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void KaleidoscopeStage::ShowSprite::Loader::init_actions()
{
	add("position", &Loader::position);
	add("scale", &ShowSprite::scale);
	add("stage", &Loader::stage);
	add("texture", &Loader::texture);
}

void KaleidoscopeStage::ShowSprite::Loader::position(float x, float y)
{
	obj.position = LinAl::Vector<float, 2>(x, y);
}

void KaleidoscopeStage::ShowSprite::Loader::stage(const std::string& name)
{
	obj.stage = find_stage(demo, name);
}

void KaleidoscopeStage::ShowSprite::Loader::texture(const std::string& name)
{
	DataFile::Collection& res = demo.get_resources();
	try
	{
		obj.texture = &res.get<GL::Texture2D>(name);
	}
	catch(const type_mismatch&)
	{
		// Reworded with the data file's name and line, so the message points at the statement to
		// correct. Other exceptions pass through unchanged.
		throw DataFile::data_error(get_source(), get_line(), not_2d_texture(res, name));
	}
}

void KaleidoscopeStage::ShowSprite::validate() const
{
	if(!stage)
		throw invalid_state("no stage");
	if(!texture)
		throw invalid_state("no texture");
}

void KaleidoscopeStage::ShowSprite::start(float, float)
{
	auto new_sprite = std::make_unique<Sprite>(stage->resources);
	// Must come before get_size below, as it works out the size: a 400 by 200 picture has a size.y
	// of 0.5 and so a pivot 0.125 up.
	new_sprite->set_texture(texture);
	Item item;
	item.position = position;
	item.scale = scale;
	// A quarter of the sprite's height above its centre, whatever the scale.
	item.pivot = GL::Vector3(0.0f, new_sprite->get_size().y/4, 0.0f);
	// Taken before the move empties new_sprite. The stage owns the sprite from show on, and this
	// pointer only identifies it for end.
	sprite = new_sprite.get();
	item.renderable = std::move(new_sprite);
	stage->show(std::move(item));
}

void KaleidoscopeStage::ShowSprite::end(float)
{
	// This deletes the sprite, so the pointer must not be followed afterwards; the next start
	// replaces it.
	stage->hide(sprite);
}


KaleidoscopeStage::ShowText::Loader::Loader(ShowText& t, DemoScene::Demo& d):
	DerivedObjectLoader<ShowText, DemoScene::Action::Loader>(t, d)
{
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void KaleidoscopeStage::ShowText::Loader::init_actions()
{
	add("position", &Loader::position);
	add("scale", &ShowText::scale);
	add("stage", &Loader::stage);
	add("text", &ShowText::text);
}

void KaleidoscopeStage::ShowText::Loader::position(float x, float y)
{
	obj.position = LinAl::Vector<float, 2>(x, y);
}

void KaleidoscopeStage::ShowText::Loader::stage(const std::string& name)
{
	obj.stage = find_stage(demo, name);
}

void KaleidoscopeStage::ShowText::validate() const
{
	if(!stage)
		throw invalid_state("no stage");
}

void KaleidoscopeStage::ShowText::start(float, float)
{
	auto new_text = std::make_unique<GL::Text>(stage->font, &stage->text_technique);
	StringCodec::Utf8::Decoder decoder(StringCodec::THROW);
	// Bad text throws here, before text_object or the stage is touched, and the unique_ptr frees
	// the unfinished object.
	new_text->set_text(text, decoder);
	// The item's position is thus the middle of the text's baseline.
	new_text->set_alignment(GL::Text::ALIGN_CENTER, GL::Text::ALIGN_BASELINE);
	Item item;
	item.position = position;
	item.scale = scale;
	// Half the ascent above the baseline. The scale is included because placement applies the
	// pivot after scaling: an ascent of 0.8 at scale 0.2 gives 0.08.
	item.pivot = GL::Vector3(0.0f, scale*stage->font.get_ascent()*0.5f, 0.0f);
	text_object = new_text.get();
	item.renderable = std::move(new_text);
	stage->show(std::move(item));
}

void KaleidoscopeStage::ShowText::end(float)
{
	stage->hide(text_object);
}


KaleidoscopeStage::Swing::Loader::Loader(Swing& s, DemoScene::Demo& d):
	DerivedObjectLoader<Swing, DemoScene::Action::Loader>(s, d)
{
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

// The period goes straight into its member, in beats, while the amplitude passes through the
// loader to become radians.
void KaleidoscopeStage::Swing::Loader::init_actions()
{
	add("amplitude", &Loader::amplitude);
	add("stage", &Loader::stage);
	add("period", &Swing::period);
}

void KaleidoscopeStage::Swing::Loader::amplitude(float degrees)
{
	obj.amplitude = degrees_to_radians(degrees);
}

void KaleidoscopeStage::Swing::Loader::stage(const std::string& name)
{
	obj.stage = find_stage(demo, name);
}

void KaleidoscopeStage::Swing::validate() const
{
	if(!stage)
		throw invalid_state("no stage");
	// The sine's argument would be no number, and so would every item's matrix.
	if(period==0.0f)
		throw invalid_state("zero period");
}

void KaleidoscopeStage::Swing::start(float b, float)
{
	start_beat = b;
}

void KaleidoscopeStage::Swing::tick(float beat, float)
{
	// Counted in periods since the start: with a period of 4 and a start at beat 8, beat 9 gives
	// 0.25, where the sine is 1 and the angle is the full amplitude.
	const float phase = (beat-start_beat)/period;
	const float angle = amplitude*std::sin(static_cast<float>(phase*6.283185307179586));
	// An item shown during the swing stands upright until the next tick reaches it. Swing does not
	// override end, so items keep the last tick's angle; a window of whole or half periods leaves
	// them practically upright.
	for(const Item& item: stage->items)
		dynamic_cast<GL::Placeable&>(*item.renderable).set_matrix(placement(item, angle));
}
