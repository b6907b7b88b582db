/*
 * Puts a stage on a view: start has the stage build a pipeline if it has none or was last built
 * for another view, then gives the view the stage's camera and pipeline. validate must pass first,
 * since start uses both pointers unchecked.
 */
#include <stdexcept>
#include "demoscene/stage.h"
#include "gl/render/view.h"
#include "gl/sequence/sequence.h"

namespace Qor {
namespace DemoScene {

Stage::UseInView::UseInView(GL::View& v, Stage& s):
	view(&v),
	stage(&s)
{ }

void Stage::UseInView::validate() const
{
	if(!view)
		throw std::logic_error("null view");
	if(!stage)
		throw std::logic_error("null stage");
}

void Stage::UseInView::start(float, float)
{
	if(!stage->pipeline || stage->last_view!=view)
	{
		// Rebuilding deletes the pipeline, which the former view may still be showing.
		GL::Sequence* old = stage->pipeline.get();
		GL::View* former = stage->last_view;
		// A former view that has been given other content since is left alone.
		bool shown = (old && former && former->get_content()==old);
		if(shown)
			former->set_content(nullptr);
		try
		{
			stage->setup(*view);
		}
		catch(...)
		{
			// Setup may throw before or after replacing the pipeline; the old one goes back only
			// while the stage still owns it, otherwise the pointer would dangle.
			if(shown && stage->pipeline.get()==old)
				former->set_content(old);
			throw;
		}
		if(!stage->pipeline)
			throw std::logic_error("null pipeline");
		stage->last_view = view;
	}

	view->set_camera(&stage->camera);
	view->set_content(stage->pipeline.get());
}


Stage::UseInView::Loader::Loader(UseInView& action, Demo& demo):
	DataFile::DerivedObjectLoader<UseInView, Action::Loader>(action, demo)
{
	add("stage", &Loader::stage);
	add("view", &Loader::view);
}

void Stage::UseInView::Loader::stage(const std::string& name)
{
	obj.stage = get_thing<Stage>(name);
}

void Stage::UseInView::Loader::view(const std::string& name)
{
	obj.view = get_thing<GL::View>(name);
}

} // namespace DemoScene
} // namespace Qor
