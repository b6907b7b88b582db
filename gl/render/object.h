#ifndef QOR_GL_RENDER_OBJECT_H
#define QOR_GL_RENDER_OBJECT_H

#include <cstdint>
#include <string>
#include <vector>
#include "datafile/collection.h"
#include "datafile/collection_object_loader.h"
#include "gl/geometry/bounding_sphere.h"
#include "gl/render/renderable.h"
#include "gl/resource_manager.h"

namespace Qor {
namespace GL {

class Mesh;
class ObjectInstance;
class Technique;

/**
A renderable model: submeshes, each a mesh drawn with a technique, in up to
six levels of detail, with a bounding sphere in the object's own coordinates.
It has no placement; instances place it and choose the level of detail.  The
meshes and techniques belong to whoever made them and must outlive it.
*/
class Object: public Renderable, public ResourceObserver
{
public:
	struct Submesh
	{
		/// Reads a "submesh" block; inline items are named after the LOD and the index within it.
		class Loader: public DataFile::CollectionObjectLoader<Submesh>
		{
		private:
			unsigned lod;
			unsigned index;

		public:
			Loader(Submesh&, unsigned lod, unsigned index, DataFile::Collection*);

		private:
			void mesh_ref(const std::string&);
			void mesh_inline();
			void technique_ref(const std::string&);
			void technique_inline();
		};

		const Mesh* mesh = nullptr;
		const Technique* technique = nullptr;

		Submesh() = default;
		Submesh(const Mesh* m, const Technique* t): mesh(m), technique(t) { }
	};

	/// Reads the statements of one level of detail: the object's last at construction.
	class LodLoader: public DataFile::CollectionObjectLoader<Object>
	{
	protected:
		unsigned lod;

	public:
		LodLoader(Object&, DataFile::Collection*);
		LodLoader(Object& o, DataFile::Collection& c): LodLoader(o, &c) { }

	private:
		void mesh_inline();
		void mesh_ref(const std::string&);
		void submesh();
		void technique_inline();
		void technique_ref(const std::string&);
		Submesh& first_submesh();
	};

	/// Reads a whole object; at the end the sphere is computed from the meshes already loaded.
	class Loader: public LodLoader
	{
	public:
		Loader(Object&, DataFile::Collection*);
		Loader(Object& o, DataFile::Collection& c): Loader(o, &c) { }

	private:
		void bounding_sphere_hint(float x, float y, float z, float r);
		void level_of_detail();
		void finish() override;
	};

	static constexpr unsigned MAX_LODS = 6;
	static constexpr unsigned MAX_SUBMESHES = 255;

private:
	std::vector<Submesh> submeshes;
	std::uint8_t n_lods = 1;
	std::uint8_t lod_offsets[MAX_LODS+1] = { };
	Geometry::BoundingSphere<float, 3> bounding_sphere;
	bool observing = false;

public:
	/// One empty level of detail.
	Object() = default;
	/// One submesh in LOD 0.
	Object(const Mesh*, const Technique*);
	Object(const Object&);
	Object(Object&&);
	Object& operator=(const Object&) = delete;
	~Object() override;

	/// Opens a LOD with one submesh; invalid_operation "Object::add_lod" after six or after an empty last LOD.
	void add_lod(const Mesh*, const Technique*);
	/// The first submesh of LOD 0, created when there is none.
	void set_mesh(const Mesh*);
	void set_technique(const Technique*);
	/// Null when the LOD or the index within it does not exist.
	const Mesh* get_mesh(unsigned lod, unsigned index) const;
	const Technique* get_technique(unsigned lod, unsigned index) const;
	unsigned get_n_lods() const { return n_lods; }

	const Matrix* get_matrix() const override;
	const Geometry::BoundingSphere<float, 3>* get_bounding_sphere() const override { return &bounding_sphere; }

	/// LOD 0 without an instance.
	void render(Renderer&, Tag) override;
	/// The instance's LOD, limited to the last, with the instance's per-draw hooks.
	virtual void render(Renderer&, const ObjectInstance&, Tag) const;

protected:
	/// Around each submesh's draw, for subclasses.
	virtual void setup_render(Renderer&, Tag) const { }
	virtual void finish_render(Renderer&, Tag) const { }

public:
	void resource_loaded(Resource&) override;
	void resource_removed(Resource&) override;

private:
	const Submesh* find_submesh(unsigned lod, unsigned index) const;
	void add_submesh(const Submesh&);
	void insert_submesh(unsigned lod, const Submesh&);
	void observe_first_mesh();
	void stop_observing();
	void render_lod(Renderer&, unsigned lod, const ObjectInstance*, Tag) const;
	void update_bounding_sphere();
};

} // namespace GL
} // namespace Qor

#endif
