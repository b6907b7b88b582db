/*
 * Draws a shared object at its own matrix: render passes the instance to the object, which calls
 * back for the level of detail and then, around each submesh it draws, for the instance's state.
 */
#include "gl/render/object_instance.h"
#include "gl/animation/transform.h"
#include "gl/render/object.h"
#include "gl/render/renderer.h"

namespace Qor {
namespace GL {

ObjectInstance::ObjectInstance(const Object& o):
	object(o)
{ }

const Geometry::BoundingSphere<float, 3>* ObjectInstance::get_bounding_sphere() const
{
	return object.get_bounding_sphere();
}

void ObjectInstance::render(Renderer& renderer, Tag tag)
{
	object.render(renderer, *this, tag);
}

void ObjectInstance::setup_render(Renderer& renderer, Tag) const
{
	renderer.set_matrix(matrix);
}

unsigned ObjectInstance::get_level_of_detail(const Renderer& renderer) const
{
	return renderer.get_object_lod();
}


ObjectInstance::Loader::Loader(ObjectInstance& inst):
	ObjectLoader<ObjectInstance>(inst)
{
	add("transform", &Loader::transform);
}

void ObjectInstance::Loader::transform()
{
	Transform trn;
	Transform::Loader ldr(trn);
	load_sub(ldr);
	// Set only after the whole block is read, so a block that throws leaves the previous matrix.
	obj.set_matrix(trn.to_matrix());
}

} // namespace GL
} // namespace Qor
