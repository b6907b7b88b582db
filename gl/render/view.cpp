#include "gl/render/view.h"
#include "gl/framebuffer.h"
#include "gl/render/renderable.h"
#include "gl/renderer.h"

namespace Qor {
namespace GL {

View::~View()
{
	delete renderer;
}

unsigned View::get_width() const
{
	return get_target().get_width();
}

unsigned View::get_height() const
{
	return get_target().get_height();
}

void View::render()
{
	if(!renderer)
		renderer = new Renderer;
	render(*renderer);
}

void View::render(Renderer& r)
{
	if(!content)
		return;
	content->setup_frame(r);
	content->render(r, Tag());
	content->finish_frame();
}

} // namespace GL
} // namespace Qor
