/*
 * Edits the inherited list through the shared address-order helpers, after refusing the scene as a
 * member of itself.
 */
#include "gl/render/simple_scene.h"
#include "gl/render/detail/renderable_set.h"

namespace Qor {
namespace GL {

void SimpleScene::add(Renderable& r)
{
	Internal::check_not_self(*this, r, "SimpleScene::add");
	Internal::insert_by_address(renderables, r);
}

void SimpleScene::remove(Renderable& r)
{
	Internal::erase_by_address(renderables, r);
}

} // namespace GL
} // namespace Qor
