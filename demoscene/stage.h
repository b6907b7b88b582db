#ifndef QOR_DEMOSCENE_STAGE_H
#define QOR_DEMOSCENE_STAGE_H

#include <memory>
#include <string>
#include "datafile/derived_object_loader.h"
#include "demoscene/action.h"
#include "demoscene/demo.h"
#include "gl/render/camera.h"

namespace Qor {
namespace GL {
class Sequence;
class View;
}

namespace DemoScene {

class Sequencer;

/**
One scene of a demo: a camera and the render pipeline that draws the scene into a view. A stage
holds one pipeline at a time, built by setup for the view it was last shown in. Destroyed
through its concrete type.
*/
class Stage
{
public:
	/// Shows a stage in a view through the stage's camera, building its pipeline for that view
	/// when it was last built for another.
	class UseInView: public Action
	{
	public:
		class Loader: public DataFile::DerivedObjectLoader<UseInView, Action::Loader>
		{
		public:
			Loader(UseInView& action, Demo& demo);

		private:
			void stage(const std::string& name);
			void view(const std::string& name);
		};

	private:
		GL::View* view = nullptr;
		Stage* stage = nullptr;

	public:
		UseInView() = default;
		UseInView(GL::View& view, Stage& stage);

		/// std::logic_error "null view", then "null stage".
		void validate() const override;
		/// std::logic_error "null pipeline" when the stage's setup builds none.
		void start(float start_beat, float length) override;
	};

	/// Copies a camera's placement and projection into a stage's camera.
	class SetCamera: public Action
	{
	public:
		class Loader: public DataFile::DerivedObjectLoader<SetCamera, Action::Loader>
		{
		public:
			Loader(SetCamera& action, Demo& demo);

		private:
			void camera(const std::string& name);
			void stage(const std::string& name);
		};

	private:
		Stage* stage = nullptr;
		const GL::Camera* camera = nullptr;

	public:
		SetCamera() = default;
		SetCamera(Stage& stage, const GL::Camera& camera);

		/// std::logic_error "null stage", then "null camera".
		void validate() const override;
		void start(float start_beat, float length) override;
	};

protected:
	std::unique_ptr<GL::Sequence> pipeline;
	GL::Camera camera;
	GL::View* last_view = nullptr;

	Stage();
	~Stage();

public:
	Stage(const Stage&) = delete;
	Stage& operator=(const Stage&) = delete;

	/// Publishes the stage's things under names beginning with prefix; by default the camera as
	/// prefix + "camera", a GL::Placeable pointer.
	virtual void add_things(Demo::ThingMap& things, const std::string& prefix);
	/// Adds the stage's static actions; none by default.
	virtual void add_static_actions(Sequencer& sequencer);
	/// Builds the pipeline for the view into the pipeline member.
	virtual void setup(GL::View& view) = 0;

	GL::Camera& get_camera() { return camera; }
	GL::Sequence* get_pipeline() const { return pipeline.get(); }
	GL::View* get_last_view() const { return last_view; }
};

} // namespace DemoScene
} // namespace Qor

#endif
