#ifndef QOR_GL_RENDER_OBJECT_INSTANCE_H
#define QOR_GL_RENDER_OBJECT_INSTANCE_H

#include "datafile/object_loader.h"
#include "gl/render/placed_renderable.h"

namespace Qor {
namespace GL {

class Object;

/// One placement of an object, which it draws at its matrix; many may share one object.
class ObjectInstance: public PlacedRenderable
{
public:
	/// Reads "transform" blocks; each one replaces the whole matrix.
	class Loader: public DataFile::ObjectLoader<ObjectInstance>
	{
	public:
		explicit Loader(ObjectInstance&);

	private:
		void transform();
	};

protected:
	const Object& object;

public:
	/// The object must outlive the instance.
	explicit ObjectInstance(const Object&);

	const Object& get_object() const { return object; }

	/// The object's sphere, in the object's coordinates.
	const Geometry::BoundingSphere<float, 3>* get_bounding_sphere() const override;
	void render(Renderer&, Tag) override;

	/// Called by the object before each submesh's draw, after the render method is applied.
	virtual void setup_render(Renderer&, Tag) const;
	virtual void finish_render(Renderer&, Tag) const { }
	/// The renderer's current object_lod.
	virtual unsigned get_level_of_detail(const Renderer&) const;
};

} // namespace GL
} // namespace Qor

#endif
