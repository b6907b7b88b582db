/*
 * Keeps the submeshes of all levels of detail in one vector, cut into runs by lod_offsets: LOD i
 * holds the entries from lod_offsets[i] up to, but not including, lod_offsets[i+1]. An insertion
 * shifts the later boundaries, and a LOD can be opened only after a filled one, so no insertion
 * displaces the very first submesh. That submesh's mesh is the one observed through its resource
 * manager, so that an empty bounding sphere can be filled in when the mesh loads. The loaders fill
 * the same vector from data files, and drawing walks the run of one LOD.
 */
#include "gl/render/object.h"
#include <algorithm>
#include <memory>
#include "core/format.h"
#include "datafile/collection_item_type.h"
#include "gl/error.h"
#include "gl/material/render_method.h"
#include "gl/material/technique.h"
#include "gl/matrix.h"
#include "gl/mesh.h"
#include "gl/render/object_instance.h"
#include "gl/render/renderer.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

const Matrix identity_matrix;

/// Reads an item from the current statement's block and hands it to the collection under name.
template<typename T, typename L>
const T* load_inline_item(DataFile::Loader& parent, L& ldr, unique_ptr<T> item,
	DataFile::Collection& coll, const string& name)
{
	ldr.set_source(name);
	// Read before it is handed over, so a block that throws leaves this item out of the collection
	// and frees it. The loader's reference and the raw pointer outlast the move, which passes on
	// ownership and leaves the item where it is.
	parent.load_sub(ldr);
	const T* ptr = item.get();
	coll.add(name, move(item));
	return ptr;
}

const Mesh* load_inline_mesh(DataFile::Loader& parent, DataFile::Collection& coll, const string& name)
{
	auto mesh = make_unique<Mesh>();
	Mesh::Loader ldr(*mesh);
	return load_inline_item(parent, ldr, move(mesh), coll, name);
}

const Technique* load_inline_technique(DataFile::Loader& parent, DataFile::Collection& coll, const string& name)
{
	auto tech = make_unique<Technique>();
	Technique::Loader ldr(*tech, coll);
	return load_inline_item(parent, ldr, move(tech), coll, name);
}

} // namespace

Object::Object(const Mesh* m, const Technique* t)
{
	add_submesh(Submesh(m, t));
}

Object::Object(const Object& other):
	Renderable(other),
	ResourceObserver(other),
	submeshes(other.submeshes),
	n_lods(other.n_lods),
	bounding_sphere(other.bounding_sphere)
{
	copy(begin(other.lod_offsets), end(other.lod_offsets), lod_offsets);
	// The flag itself is not copied: the copy is not registered yet, and observe_first_mesh does
	// nothing while the flag is set.
	if(other.observing)
		observe_first_mesh();
}

Object::Object(Object&& other):
	Renderable(other),
	ResourceObserver(other),
	submeshes(move(other.submeshes)),
	n_lods(other.n_lods),
	bounding_sphere(other.bounding_sphere)
{
	copy(begin(other.lod_offsets), end(other.lod_offsets), lod_offsets);
	// Read before the source is reset. The mesh is looked up in this object's vector, since the
	// source's has been moved from.
	const bool was_observing = other.observing;
	// The source keeps one empty LOD and stops observing a mesh it no longer holds.
	if(was_observing && !submeshes.empty() && submeshes.front().mesh && submeshes.front().mesh->get_manager())
		submeshes.front().mesh->get_manager()->unobserve_resource(*submeshes.front().mesh, other);
	other.submeshes.clear();
	other.n_lods = 1;
	fill(begin(other.lod_offsets), end(other.lod_offsets), 0);
	other.observing = false;
	if(was_observing)
		observe_first_mesh();
}

Object::~Object()
{
	stop_observing();
}

void Object::add_lod(const Mesh* m, const Technique* t)
{
	// Checked before anything changes, so a refused call leaves the object as it was. Refusing an
	// empty last LOD keeps every later LOD filled, which first_submesh relies on.
	if(n_lods>=MAX_LODS || lod_offsets[n_lods-1]==lod_offsets[n_lods] || submeshes.size()>=MAX_SUBMESHES)
		throw invalid_operation("Object::add_lod");
	// The new LOD starts empty where the last one ends: boundaries 0, 2 become 0, 2, 2, and
	// add_submesh then makes them 0, 2, 3.
	lod_offsets[n_lods+1] = lod_offsets[n_lods];
	++n_lods;
	add_submesh(Submesh(m, t));
}

void Object::set_mesh(const Mesh* m)
{
	// Must come before the pointer changes, because stop_observing finds the mesh through the
	// first submesh.
	stop_observing();
	if(submeshes.empty())
		add_submesh(Submesh(m, nullptr));
	else
		submeshes.front().mesh = m;
	observe_first_mesh();
}

void Object::set_technique(const Technique* t)
{
	if(submeshes.empty())
		add_submesh(Submesh(nullptr, t));
	else
		submeshes.front().technique = t;
}

const Object::Submesh* Object::find_submesh(unsigned lod, unsigned index) const
{
	// The LOD is tested first, as its boundaries may be read only when it exists. With boundaries
	// 0, 2, 3, index 0 of LOD 1 is entry 2 and index 1 gives null.
	if(lod>=n_lods || index>=unsigned(lod_offsets[lod+1]-lod_offsets[lod]))
		return nullptr;
	return &submeshes[lod_offsets[lod]+index];
}

const Mesh* Object::get_mesh(unsigned lod, unsigned index) const
{
	const Submesh* s = find_submesh(lod, index);
	return s ? s->mesh : nullptr;
}

const Technique* Object::get_technique(unsigned lod, unsigned index) const
{
	const Submesh* s = find_submesh(lod, index);
	return s ? s->technique : nullptr;
}

const Matrix* Object::get_matrix() const
{
	return &identity_matrix;
}

void Object::render(Renderer& renderer, Tag tag)
{
	render_lod(renderer, 0, nullptr, tag);
}

void Object::render(Renderer& renderer, const ObjectInstance& inst, Tag tag) const
{
	// n_lods is at least 1, so the subtraction cannot wrap; with three LODs a wanted level of 5
	// gives 2.
	const unsigned lod = min(inst.get_level_of_detail(renderer), n_lods-1u);
	render_lod(renderer, lod, &inst, tag);
}

void Object::resource_loaded(Resource& r)
{
	// A sphere that is already there, from a hint or from vertices measured earlier, is kept.
	if(!submeshes.empty() && submeshes.front().mesh==&r && bounding_sphere.is_empty())
		update_bounding_sphere();
}

void Object::resource_removed(Resource& r)
{
	// With the flag cleared, stop_observing no longer reaches for the removed mesh.
	if(!submeshes.empty() && submeshes.front().mesh==&r)
		observing = false;
}

void Object::add_submesh(const Submesh& s)
{
	insert_submesh(n_lods-1u, s);
}

void Object::insert_submesh(unsigned lod, const Submesh& s)
{
	// The LOD boundaries are 8-bit.
	if(submeshes.size()>=MAX_SUBMESHES)
		throw invalid_operation("Object::add_submesh");
	// At the end of its own LOD, so that a LOD read late cannot break the boundaries of those after it.
	submeshes.insert(submeshes.begin()+lod_offsets[lod+1], s);
	// With boundaries 0, 2, 3, an insertion into LOD 0 lands at entry 2 and gives 0, 3, 4.
	for(unsigned i=lod+1; i<=n_lods; ++i)
		++lod_offsets[i];
	if(submeshes.size()==1)
		observe_first_mesh();
}

void Object::observe_first_mesh()
{
	if(observing || submeshes.empty() || !submeshes.front().mesh)
		return;
	const Mesh& mesh = *submeshes.front().mesh;
	if(ResourceManager* mgr = mesh.get_manager())
	{
		mgr->observe_resource(mesh, *this);
		observing = true;
	}
}

void Object::stop_observing()
{
	if(observing && !submeshes.empty() && submeshes.front().mesh)
		if(ResourceManager* mgr = submeshes.front().mesh->get_manager())
			mgr->unobserve_resource(*submeshes.front().mesh, *this);
	observing = false;
}

void Object::render_lod(Renderer& renderer, unsigned lod, const ObjectInstance* inst, Tag tag) const
{
	if(lod_offsets[lod]==lod_offsets[lod+1])
		return;

	renderer.push_state();
	try
	{
		for(unsigned i=lod_offsets[lod]; i<lod_offsets[lod+1]; ++i)
		{
			const Submesh& sub = submeshes[i];
			if(!sub.mesh || !sub.technique)
				continue;
			const RenderMethod* method = sub.technique->find_method(tag);
			if(!method)
				continue;

			// tag.id^i differs between the submeshes of one pass. The 64-bit type keeps all 32
			// bits through the shift: 0x11 gives 0x110000000, where 32 bits would leave
			// 0x10000000.
			const uint64_t mix = static_cast<uint32_t>(tag.id^i);
			renderer.set_object_key(reinterpret_cast<uintptr_t>(this)^(mix<<28));
			method->apply(renderer);
			// The object's hook runs before the instance's, so the instance has the last word on
			// state that both set; the finish hooks run in reverse.
			setup_render(renderer, tag);
			if(inst)
				inst->setup_render(renderer, tag);
			// Drawing is not const for the mesh, which may upload its buffers first.
			const_cast<Mesh*>(sub.mesh)->draw(renderer);
			if(inst)
				inst->finish_render(renderer, tag);
			finish_render(renderer, tag);
		}
	}
	catch(...)
	{
		renderer.pop_state();
		throw;
	}
	renderer.pop_state();
}

void Object::update_bounding_sphere()
{
	vector<Vector3> points;
	for(const Submesh& s: submeshes)
	{
		if(!s.mesh || !s.mesh->is_loaded())
			continue;
		const VertexArray& vertices = s.mesh->get_vertices();
		const VertexFormat& fmt = vertices.get_format();
		// A negative offset means that the format lacks the component. Three coordinates are
		// preferred, two are taken with z = 0, and a mesh with neither adds no points.
		int offset = fmt.offset(VERTEX3);
		bool flat = false;
		if(offset<0)
		{
			offset = fmt.offset(VERTEX2);
			flat = true;
		}
		if(offset<0)
			continue;

		const unsigned stride = vertices.get_stride();
		const size_t count = vertices.size();
		const char* data = static_cast<const char*>(vertices.get_data_pointer());
		for(size_t j=0; j<count; ++j)
		{
			// Counted in bytes: with a stride of 20 and an offset of 8, vertex 2 is read at byte
			// 48.
			const float* v = reinterpret_cast<const float*>(data+j*stride+offset);
			points.emplace_back(v[0], v[1], flat ? 0.0f : v[2]);
		}
	}

	if(!points.empty())
		bounding_sphere = Geometry::BoundingSphere<float, 3>::from_points(points.begin(), points.end());
}


Object::LodLoader::LodLoader(Object& o, DataFile::Collection* c):
	CollectionObjectLoader<Object>(o, c),
	lod(o.n_lods-1u)
{
	add("mesh", &LodLoader::mesh_inline);
	add("mesh", &LodLoader::mesh_ref);
	add("submesh", &LodLoader::submesh);
	add("technique", &LodLoader::technique_inline);
	add("technique", &LodLoader::technique_ref);
}

// The reference holds only until the next insertion, which may move the vector's storage.
Object::Submesh& Object::LodLoader::first_submesh()
{
	if(obj.submeshes.empty())
		obj.add_submesh(Submesh());
	return obj.submeshes[obj.lod_offsets[lod]];
}

void Object::LodLoader::mesh_inline()
{
	DataFile::Collection& coll = get_collection();
	// For a source named "crate" and LOD 1 the name is "crate: lod1.mesh".
	const Mesh* m = load_inline_mesh(*this, coll, format("%s: lod%d.mesh", get_source_name(), lod));
	first_submesh().mesh = m;
}

void Object::LodLoader::mesh_ref(const string& name)
{
	const Mesh* m = &get_collection().get<Mesh>(name);
	first_submesh().mesh = m;
}

void Object::LodLoader::submesh()
{
	DataFile::Collection& coll = get_collection();
	Submesh sub;
	// The submesh goes to the end of its LOD, so the present count is the index it will have.
	const unsigned index = obj.lod_offsets[lod+1]-obj.lod_offsets[lod];
	Submesh::Loader ldr(sub, lod, index, &coll);
	ldr.set_source(get_source_name());
	load_sub(ldr);
	obj.insert_submesh(lod, sub);
}

void Object::LodLoader::technique_inline()
{
	DataFile::Collection& coll = get_collection();
	const Technique* t = load_inline_technique(*this, coll, format("%s: lod%d.tech", get_source_name(), lod));
	first_submesh().technique = t;
}

void Object::LodLoader::technique_ref(const string& name)
{
	const Technique* t = &get_collection().get<Technique>(name);
	first_submesh().technique = t;
}


Object::Loader::Loader(Object& o, DataFile::Collection* c):
	LodLoader(o, c)
{
	add("bounding_sphere_hint", &Loader::bounding_sphere_hint);
	add("level_of_detail", &Loader::level_of_detail);
}

void Object::Loader::bounding_sphere_hint(float x, float y, float z, float r)
{
	// Holds while there are no vertices to measure: finish replaces it when a mesh is already
	// loaded, but resource_loaded leaves it alone unless it is empty.
	obj.bounding_sphere = Geometry::BoundingSphere<float, 3>(Vector3(x, y, z), r);
}

void Object::Loader::level_of_detail()
{
	// Must come before the LodLoader, which takes the last LOD as its own when constructed. The
	// blank submesh is there for mesh and technique statements to fill; submesh blocks add entries
	// after it, and render_lod skips it while it lacks either.
	obj.add_lod(nullptr, nullptr);
	DataFile::Collection& coll = get_collection();
	LodLoader ldr(obj, &coll);
	// Inline items of every LOD carry the object's name, so two objects never collide.
	ldr.set_source(get_source_name());
	load_sub(ldr);
}

void Object::Loader::finish()
{
	// A submesh made by first_submesh had no mesh when it was inserted, so observing it has to
	// start here.
	obj.observe_first_mesh();
	obj.update_bounding_sphere();
}


Object::Submesh::Loader::Loader(Submesh& s, unsigned l, unsigned i, DataFile::Collection* c):
	CollectionObjectLoader<Submesh>(s, c),
	lod(l),
	index(i)
{
	add("mesh", &Loader::mesh_ref);
	add("mesh", &Loader::mesh_inline);
	add("technique", &Loader::technique_ref);
	add("technique", &Loader::technique_inline);
}

void Object::Submesh::Loader::mesh_ref(const string& name)
{
	obj.mesh = &get_collection().get<Mesh>(name);
}

void Object::Submesh::Loader::mesh_inline()
{
	// The index keeps the inline meshes of one LOD apart, as in "crate: lod1_2.mesh" for index 2
	// of LOD 1.
	obj.mesh = load_inline_mesh(*this, get_collection(), format("%s: lod%d_%d.mesh", get_source_name(), lod, index));
}

void Object::Submesh::Loader::technique_ref(const string& name)
{
	obj.technique = &get_collection().get<Technique>(name);
}

void Object::Submesh::Loader::technique_inline()
{
	obj.technique = load_inline_technique(*this, get_collection(),
		format("%s: lod%d_%d.tech", get_source_name(), lod, index));
}

} // namespace GL
} // namespace Qor
