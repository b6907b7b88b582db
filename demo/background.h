#ifndef DEMO_BACKGROUND_H
#define DEMO_BACKGROUND_H

#include "datafile/derived_object_loader.h"
#include "demoscene/action.h"
#include "gl/material/program_data.h"
#include "gl/render/renderable.h"

namespace Qor {
namespace DataFile { class Collection; }
namespace GL {
class Mesh;
class Program;
}
}

/// A backdrop drawn with a program that the timeline chooses; its uniform "time" follows the beat.
class Background: public Qor::GL::Renderable
{
public:
	/// Shows a program on a background while it runs.
	class SetShader: public Qor::DemoScene::Action
	{
	public:
		class Loader: public Qor::DataFile::DerivedObjectLoader<SetShader, Qor::DemoScene::Action::Loader>
		{
		public:
			Loader(SetShader&, Qor::DemoScene::Demo&);

		private:
			void init_actions() override;
			void background(const std::string&);
			void shader(const std::string&);
		};

	private:
		Background* background = nullptr;
		const Qor::GL::Program* shader = nullptr;

	public:
		/// invalid_state "no background", then "no shader".
		void validate() const override;
		void start(float start_beat, float length) override;
		/// Blanks the background unless a later action replaced the program.
		void end(float end_beat) override;
	};

	/// Keeps "time" at the current beat; ticked on every update of the timeline.
	class Ticker: public Qor::DemoScene::Action
	{
	private:
		Background* background;

	public:
		explicit Ticker(Background&);

		void validate() const override { }
		void tick(float beat, float delta) override;
	};

private:
	const Qor::GL::Mesh* mesh = nullptr;
	const Qor::GL::Program* program = nullptr;
	Qor::GL::ProgramData shdata;

public:
	explicit Background(Qor::DataFile::Collection&);

	const Qor::GL::Program* get_program() const { return program; }
	const Qor::GL::ProgramData& get_shader_data() const { return shdata; }

	/// Draws nothing before a program is set, or for another tag than the empty one.
	void render(Qor::GL::Renderer&, Qor::GL::Tag) override;
};

#endif
