/*
 * Copies one camera's placement and projection into a stage's own camera when the action starts.
 * The loader turns names into pointers, validate refuses a missing one, and start then uses both
 * unchecked. Later changes to the source camera do not reach the stage until the action starts
 * again.
 */
#include <stdexcept>
#include "datafile/collection_item_type.h"
#include "demoscene/stage.h"

namespace Qor {
namespace DemoScene {

Stage::SetCamera::SetCamera(Stage& s, const GL::Camera& c):
	stage(&s),
	camera(&c)
{ }

void Stage::SetCamera::validate() const
{
	if(!stage)
		throw std::logic_error("null stage");
	if(!camera)
		throw std::logic_error("null camera");
}

void Stage::SetCamera::start(float, float)
{
	GL::Camera& dest = stage->camera;
	dest.set_object_matrix(camera->get_object_matrix());
	dest.set_up_direction(camera->get_up_direction());
	// A field of view of 0 marks an orthographic source; its width is rebuilt from the aspect
	// ratio, so height 2 at aspect 1.5 gives 3 by 2.
	if(camera->get_field_of_view()==0.0f)
	{
		float height = camera->get_orthographic_height();
		dest.set_orthographic(camera->get_aspect_ratio()*height, height);
	}
	else
	{
		// An orthographic destination may clip from a negative near distance, which no
		// perspective projection takes: the source's clip distances go in first.
		dest.set_depth_clip(camera->get_near_clip(), camera->get_far_clip());
		dest.set_field_of_view(camera->get_field_of_view());
	}
	// For an orthographic source this is the only copy of the clip distances.
	dest.set_depth_clip(camera->get_near_clip(), camera->get_far_clip());
}


Stage::SetCamera::Loader::Loader(SetCamera& action, Demo& demo):
	DataFile::DerivedObjectLoader<SetCamera, Action::Loader>(action, demo)
{
	add("camera", &Loader::camera);
	add("stage", &Loader::stage);
}

void Stage::SetCamera::Loader::camera(const std::string& name)
{
	obj.camera = &get_resource<GL::Camera>(name);
}

void Stage::SetCamera::Loader::stage(const std::string& name)
{
	obj.stage = get_thing<Stage>(name);
}

} // namespace DemoScene
} // namespace Qor
