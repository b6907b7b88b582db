#ifndef QOR_GL_MESH_H
#define QOR_GL_MESH_H

#include <cstdint>
#include <memory>
#include <vector>
#include "datafile/object_loader.h"
#include "gl/batch.h"
#include "gl/buffer.h"
#include "gl/face_winding.h"
#include "gl/resource.h"
#include "gl/vertex_array.h"
#include "gl/vertex_setup.h"

namespace Qor {
namespace GL {

class Renderer;

/**
Drawable geometry: a vertex array, batches of indices sharing one index type,
the buffers holding both, the vertex setup that describes them and a face
winding.
*/
class Mesh: public Resource
{
public:
	class Loader: public DataFile::ObjectLoader<Mesh>
	{
	private:
		bool allow_gl_calls = true;
		std::string source;
		/// The highest index of the batches read and the line of the first indices statement holding it.
		bool has_indices = false;
		unsigned max_index = 0;
		unsigned max_index_line = 0;

	public:
		explicit Loader(Mesh&, bool allow_gl_calls = true);
	private:
		void batch(PrimitiveType);
		void storage(const std::vector<VertexAttribute>&);
		void vertices();
		void vertices_with_format(const std::vector<VertexAttribute>&);
		void winding(FaceWinding);
		/// Every index must name a vertex.
		void finish() override;
	};

public:
	/// Buffers of resize_buffers.
	enum BufferMask: unsigned
	{
		VERTEX_BUFFER = 1,
		INDEX_BUFFER = 2
	};

private:
	class AsyncLoader;

	VertexArray vertices;
	std::vector<Batch> batches;
	std::unique_ptr<Buffer> vertex_buffer;
	std::unique_ptr<Buffer> index_buffer;
	VertexSetup vtx_setup;
	std::uint16_t dirty = 0;
	bool disallow_rendering = false;
	FaceWinding winding = NON_MANIFOLD;

public:
	Mesh() = default;
	explicit Mesh(const VertexFormat&);
	~Mesh() override;

	/// Sets the vertex format once; invalid_operation when one is set.
	void storage(const VertexFormat&);
	/// Removes vertices and batches; format, buffers and setup stay.
	void clear();
	std::size_t get_vertex_count() const { return vertices.size(); }
	char* modify_vertex(std::size_t i);
	void set_winding(FaceWinding w) { winding = w; }
	/// Joins the batch into the last one when the types allow it.
	void add_batch(Batch&&);
	/// The same as adding a batch of the indices, without making one when the last batch takes them.
	void add_primitive(PrimitiveType, const std::vector<unsigned>& indices);
	/// The same as add_primitive for each run of count indices; a shorter last run is a primitive too, and a run of 0 takes them all.
	void add_primitives(PrimitiveType, const unsigned* indices, std::size_t count, std::size_t run);
	/// Makes the buffers named by the mask (1 vertex, 2 index) exist and large enough.
	void resize_buffers(unsigned mask);
	/// Gives storage to buffers created since the last call.
	void allocate_buffers();

	void draw(Renderer&);
	/// std::invalid_argument when the setup does not use this mesh's vertices.
	void draw_instanced(Renderer&, const VertexSetup&, unsigned count);

	const VertexArray& get_vertices() const { return vertices; }
	VertexArray& get_vertices() { return vertices; }
	const std::vector<Batch>& get_batches() const { return batches; }
	const Buffer* get_vertex_buffer() const { return vertex_buffer.get(); }
	const Buffer* get_index_buffer() const { return index_buffer.get(); }
	const VertexSetup& get_vertex_setup() const { return vtx_setup; }
	FaceWinding get_winding() const { return winding; }
	bool is_rendering_allowed() const { return !disallow_rendering; }

	int get_load_priority() const override { return 1; }
	std::unique_ptr<Resource::AsyncLoader> load(IO::Seekable&, Resources*) override;
	std::uint64_t get_data_size() const override;
	void unload() override;

private:
	void draw_batches(Renderer&, const VertexSetup&, unsigned count);
	void place_batches();
	/// Brings the batches to one index type and the index buffer to their size.
	void batches_changed();
};

} // namespace GL
} // namespace Qor

#endif
