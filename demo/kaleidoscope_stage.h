#ifndef DEMO_KALEIDOSCOPE_STAGE_H
#define DEMO_KALEIDOSCOPE_STAGE_H

#include <memory>
#include <string>
#include <vector>
#include "datafile/derived_object_loader.h"
#include "demo/background.h"
#include "demo/kaleidoscope.h"
#include "demoscene/action.h"
#include "demoscene/fade_overlay.h"
#include "demoscene/stage.h"
#include "gl/linal/vector.h"
#include "gl/render/ordered_scene.h"

namespace Qor {
namespace DataFile { class Collection; }
namespace GL {
class Font;
class SequenceTemplate;
class Technique;
class Text;
class Texture2D;
}
}

class Sprite;

/**
The demo's stage: a kaleidoscope mirroring an ordered scene of the background and the sprites
and texts that the timeline shows, in the order they were shown.  A fade overlay fills the
render sequence's post-processor slot "fade" when the sequence has one.
*/
class KaleidoscopeStage: public Qor::DemoScene::Stage
{
public:
	/// One shown sprite or text and where it stands.
	struct Item
	{
		std::unique_ptr<Qor::GL::Renderable> renderable;
		Qor::LinAl::Vector<float, 2> position{ 0.0f, 0.0f };
		float scale = 1.0f;
		/// Offset from the position of the point a swing turns the item about.
		Qor::LinAl::Vector<float, 3> pivot{ 0.0f, 0.0f, 0.0f };
	};

	/// Shows a textured sprite for the action's window.
	class ShowSprite: public Qor::DemoScene::Action
	{
	public:
		class Loader: public Qor::DataFile::DerivedObjectLoader<ShowSprite, Qor::DemoScene::Action::Loader>
		{
		public:
			Loader(ShowSprite&, Qor::DemoScene::Demo&);

		private:
			void init_actions() override;
			void position(float, float);
			void stage(const std::string&);
			void texture(const std::string&);
		};

	private:
		KaleidoscopeStage* stage = nullptr;
		const Qor::GL::Texture2D* texture = nullptr;
		float scale = 1.0f;
		Qor::LinAl::Vector<float, 2> position{ 0.0f, 0.0f };
		Sprite* sprite = nullptr;

	public:
		/// invalid_state "no stage", then "no texture".
		void validate() const override;
		void start(float start_beat, float length) override;
		void end(float end_beat) override;
	};

	/// Shows a line of text in the stage's font for the action's window.
	class ShowText: public Qor::DemoScene::Action
	{
	public:
		class Loader: public Qor::DataFile::DerivedObjectLoader<ShowText, Qor::DemoScene::Action::Loader>
		{
		public:
			Loader(ShowText&, Qor::DemoScene::Demo&);

		private:
			void init_actions() override;
			void position(float, float);
			void stage(const std::string&);
		};

	private:
		KaleidoscopeStage* stage = nullptr;
		std::string text;
		float scale = 1.0f;
		Qor::LinAl::Vector<float, 2> position{ 0.0f, 0.0f };
		Qor::GL::Text* text_object = nullptr;

	public:
		/// invalid_state "no stage"; an empty text is fine.
		void validate() const override;
		/// Qor::StringCodec::invalid_sequence for text that is not UTF-8; nothing is shown then.
		void start(float start_beat, float length) override;
		void end(float end_beat) override;
	};

	/// Rocks every shown item about its pivot along a sine of the beat.
	class Swing: public Qor::DemoScene::Action
	{
	public:
		class Loader: public Qor::DataFile::DerivedObjectLoader<Swing, Qor::DemoScene::Action::Loader>
		{
		public:
			Loader(Swing&, Qor::DemoScene::Demo&);

		private:
			void init_actions() override;
			void amplitude(float);
			void stage(const std::string&);
		};

	private:
		KaleidoscopeStage* stage = nullptr;
		float period = 1.0f;
		float amplitude = 0.0f;
		float start_beat = 0.0f;

	public:
		/// invalid_state "no stage", then "zero period".
		void validate() const override;
		void start(float start_beat, float length) override;
		void tick(float beat, float delta) override;
	};

private:
	Qor::DataFile::Collection& resources;
	const Qor::GL::SequenceTemplate& sequence_template;
	const Qor::GL::Font& font;
	const Qor::GL::Technique& text_technique;
	Qor::GL::OrderedScene content;
	Background background;
	Background::Ticker background_ticker;
	std::vector<Item> items;
	Kaleidoscope kaleidoscope;
	Qor::DemoScene::FadeOverlay fade;

public:
	/// size is the edge of the kaleidoscope's square target in pixels.
	KaleidoscopeStage(unsigned size, Qor::DataFile::Collection&);

	/// Publishes prefix+"kaleidoscope", prefix+"background" and prefix+"fade"; no camera.
	void add_things(Qor::DemoScene::Demo::ThingMap&, const std::string& prefix) override;
	void add_static_actions(Qor::DemoScene::Sequencer&) override;
	/// Builds the pipeline from "kaleidoscope.seq" with the kaleidoscope as its "content" and the
	/// fade overlay as its post-processor "fade", if the sequence names that slot.
	void setup(Qor::GL::View&) override;

	const std::vector<Item>& get_items() const { return items; }
	const Kaleidoscope& get_kaleidoscope() const { return kaleidoscope; }
	const Background& get_background() const { return background; }
	const Qor::DemoScene::FadeOverlay& get_fade() const { return fade; }

private:
	/// Appends the item, places it and adds it to the scene; the item's renderable is owned from here on.
	Qor::GL::Renderable& show(Item&&);
	/// Removes the first item of that renderable, deleting it; nothing when it is not shown.
	void hide(const Qor::GL::Renderable*);
	static Qor::GL::Matrix placement(const Item&, float angle);
};

#endif
