#ifndef DEMO_KALEIDOSCOPE_H
#define DEMO_KALEIDOSCOPE_H

#include "datafile/derived_object_loader.h"
#include "demoscene/action.h"
#include "demoscene/interpolation_action.h"
#include "gl/material/program_data.h"
#include "gl/render/camera.h"
#include "gl/render/render_target.h"
#include "gl/render/renderable.h"

namespace Qor {
namespace DataFile { class Collection; }
namespace GL {
class Mesh;
class Program;
class Sampler;
}
}

/**
Renders its content into a square offscreen target every frame, then draws that picture folded
into a wedge: `angle` points the wedge's centre line, `wedge_angle` opens it.
*/
class Kaleidoscope: public Qor::GL::Renderable
{
public:
	/// Turns the wedge at a speed in radians per beat, easing in and out over easing_time beats.
	class Rotate: public Qor::DemoScene::Action
	{
	public:
		class Loader: public Qor::DataFile::DerivedObjectLoader<Rotate, Qor::DemoScene::Action::Loader>
		{
		public:
			Loader(Rotate&, Qor::DemoScene::Demo&);

		private:
			void init_actions() override;
			void kaleidoscope(const std::string&);
			void speed(float);
		};

	private:
		Kaleidoscope* kaleidoscope = nullptr;
		float speed = 0.0f;
		float easing_time = 0.0f;
		float start_beat = 0.0f;
		float length = 0.0f;

	public:
		/// invalid_state "no kaleidoscope" without a kaleidoscope.
		void validate() const override;
		void start(float start_beat, float length) override;
		void tick(float beat, float delta) override;
	};

	/// Moves the wedge's opening from its value at the start to a target along a smoothstep.
	class AdjustWedge: public Qor::DemoScene::InterpolationAction
	{
	public:
		class Loader: public Qor::DataFile::DerivedObjectLoader<AdjustWedge, Qor::DemoScene::Action::Loader>
		{
		public:
			Loader(AdjustWedge&, Qor::DemoScene::Demo&);

		private:
			void init_actions() override;
			void angle(float);
			void kaleidoscope(const std::string&);
		};

	private:
		Kaleidoscope* kaleidoscope = nullptr;
		float target_angle = 0.0f;
		float start_angle = 0.0f;

	public:
		AdjustWedge();

		/// invalid_state "no kaleidoscope" without a kaleidoscope.
		void validate() const override;
		void start(float start_beat, float length) override;

	protected:
		void interpolate(float value, float delta) override;
	};

private:
	Qor::GL::Renderable& content;
	Qor::GL::RenderTarget target;
	Qor::GL::Camera camera;
	const Qor::GL::Mesh* mesh = nullptr;
	const Qor::GL::Program* program = nullptr;
	Qor::GL::ProgramData shdata;
	const Qor::GL::Sampler* sampler = nullptr;
	float angle;
	float wedge_angle;

public:
	/// A size by size target; the content must outlive the kaleidoscope.
	Kaleidoscope(unsigned size, Qor::GL::Renderable& content, Qor::DataFile::Collection&);

	float get_angle() const { return angle; }
	float get_wedge_angle() const { return wedge_angle; }
	const Qor::GL::RenderTarget& get_target() const { return target; }
	const Qor::GL::ProgramData& get_shader_data() const { return shdata; }

	/// Renders the content into the target and updates the edge uniforms, whatever the wedge.
	void setup_frame(Qor::GL::Renderer&) override;
	/// Draws the folded picture for the empty tag while the wedge is open.
	void render(Qor::GL::Renderer&, Qor::GL::Tag) override;
};

#endif
