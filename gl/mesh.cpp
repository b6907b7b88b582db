/*
 * Holds vertices and index batches and draws them from one vertex buffer and one index buffer.
 * Adding batches keeps them chained in the index buffer with a common index type, and
 * resize_buffers replaces a buffer that has become too small. New buffers are only marked dirty;
 * allocate_buffers gives them storage at the next draw or during an asynchronous load. That load
 * alternates between work on the loading thread and steps that need the GL thread, and blocks
 * drawing until its loader is destroyed.
 */
#include "gl/mesh.h"
#include <algorithm>
#include <stdexcept>
#include "core/format.h"
#include "core/io/seekable.h"
#include "datafile/exceptions.h"
#include "datafile/parser.h"
#include "gl/error.h"
#include "gl/render/renderer.h"
#include "gl/resource_manager.h"

namespace Qor {
namespace GL {

/// Reads the data on the loading thread and copies it through mappings made on the GL thread.
class Mesh::AsyncLoader: public Resource::AsyncLoader
{
private:
	Mesh& mesh;
	IO::Seekable& io;
	std::unique_ptr<Bufferable::AsyncUpdater> vertex_updater;
	std::unique_ptr<Bufferable::AsyncUpdater> index_updater;
	// Odd phases need the GL thread. 0 parses, 1 allocates storage and creates the updaters, 2
	// copies the data, 3 destroys the updaters.
	unsigned phase = 0;

public:
	AsyncLoader(Mesh&, IO::Seekable&);
	~AsyncLoader() override;

	bool needs_sync() const override { return phase%2; }
	bool process() override;
};

Mesh::Mesh(const VertexFormat& format)
{
	storage(format);
}

Mesh::~Mesh()
{
	set_manager(nullptr);
	// The batches leave the index buffer's chain before it goes.
	batches.clear();
}

void Mesh::storage(const VertexFormat& format)
{
	if(!vertices.get_format().empty())
		throw invalid_operation("Mesh::storage");
	vtx_setup.set_format(format);
	vertices.set_format(format);
	// The buffer may have been made before the format was known; resize_buffers skipped this call
	// then.
	if(vertex_buffer)
		vtx_setup.set_vertex_array(vertices);
}

void Mesh::clear()
{
	vertices.clear();
	batches.clear();
}

char* Mesh::modify_vertex(std::size_t i)
{
	if(vertices.get_format().empty())
		throw invalid_operation("Mesh::modify_vertex");
	return vertices.modify(i);
}

void Mesh::add_batch(Batch&& batch)
{
	if(batches.empty())
	{
		batches.push_back(std::move(batch));
		if(index_buffer)
			batches.front().use_buffer(index_buffer.get());
	}
	else if(batches.back().can_append(batch.get_type()))
		batches.back().append(batch);
	else
	{
		// Growing the vector moves the batches, and each is linked to its predecessor by address.
		// They are therefore detached from last to first, and the chain is rebuilt after the push.
		if(batches.size()==batches.capacity())
		{
			for(auto i=batches.rbegin(); i!=batches.rend(); ++i)
				i->use_buffer(nullptr);
			batches.push_back(std::move(batch));
			if(index_buffer)
				place_batches();
		}
		else
		{
			// Spare capacity means push_back does not move the elements, so this reference stays
			// valid.
			Batch& prev = batches.back();
			batches.push_back(std::move(batch));
			if(index_buffer)
				batches.back().use_buffer(index_buffer.get(), &prev);
		}
	}

	batches_changed();
}

void Mesh::add_primitive(PrimitiveType type, const std::vector<unsigned>& indices)
{
	add_primitives(type, indices.data(), indices.size(), indices.size());
}

// Adds count indices as primitives of run indices each; a run of 0 or above count means one
// primitive. If the type cannot be appended, 10 indices with run 4 become batches of 4, 4 and 2.
// Once the last batch can take the type, all the remaining indices go to it in one call. A count
// of 0 still passes one empty batch to add_batch.
void Mesh::add_primitives(PrimitiveType type, const unsigned* indices, std::size_t count, std::size_t run)
{
	if(!run || run>count)
		run = count;
	std::size_t done = 0;
	do
	{
		if(count && !batches.empty() && batches.back().can_append(type))
		{
			batches.back().append_primitives(indices+done, count-done, run);
			batches_changed();
			return;
		}
		const std::size_t n = std::min(run, count-done);
		Batch batch(type);
		batch.append(std::vector<unsigned>(indices+done, indices+done+n));
		add_batch(std::move(batch));
		done += n;
	}
	while(done<count);
}

// Needs at least one batch. The batches share one index buffer bound with a single index type, so
// the wider of the first and last types wins. Comparing those two is enough, since the earlier
// batches already agree.
void Mesh::batches_changed()
{
	Batch& first = batches.front();
	Batch& last = batches.back();
	if(first.get_data_type()!=last.get_data_type())
	{
		if(get_type_size(last.get_data_type())<get_type_size(first.get_data_type()))
			last.set_data_type(first.get_data_type());
		else
			for(Batch& b: batches)
				b.set_data_type(last.get_data_type());
	}

	resize_buffers(INDEX_BUFFER);
}

void Mesh::place_batches()
{
	Batch* prev = nullptr;
	for(Batch& b: batches)
	{
		b.use_buffer(index_buffer.get(), prev);
		prev = &b;
	}
}

void Mesh::resize_buffers(unsigned mask)
{
	if(mask&VERTEX_BUFFER)
	{
		std::uint32_t required = vertices.get_required_buffer_size(false);
		// A buffer of size 0 has not been given storage yet and is kept whatever the requirement.
		// One of 400 bytes is replaced when 600 are needed.
		if(!vertex_buffer || (vertex_buffer->get_size() && vertex_buffer->get_size()<required))
		{
			vertex_buffer = std::make_unique<Buffer>();
			vertices.use_buffer(vertex_buffer.get());
			if(!vertices.get_format().empty())
				vtx_setup.set_vertex_array(vertices);
			dirty |= VERTEX_BUFFER;
		}
	}

	if(mask&INDEX_BUFFER)
	{
		if(batches.empty())
		{
			if(!index_buffer)
			{
				index_buffer = std::make_unique<Buffer>();
				dirty |= INDEX_BUFFER;
			}
		}
		else
		{
			Batch& first = batches.front();
			std::uint32_t required = first.get_required_buffer_size(false);
			if(!index_buffer || (index_buffer->get_size() && index_buffer->get_size()<required))
			{
				index_buffer = std::make_unique<Buffer>();
				// A chain that is already placed moves through its front batch; otherwise the
				// links are made from scratch.
				if(first.get_buffer())
					first.change_buffer(index_buffer.get());
				else
					place_batches();
				dirty |= INDEX_BUFFER;
			}
			else if(!first.get_buffer())
				place_batches();
			// Passed on each time, because the index type may have widened while the buffer stayed
			// the same.
			vtx_setup.set_index_buffer(index_buffer.get(), first.get_data_type());
		}
	}
}

void Mesh::allocate_buffers()
{
	if(dirty&VERTEX_BUFFER)
		vertex_buffer->storage(vertices.get_required_buffer_size(false), STATIC);
	if((dirty&INDEX_BUFFER) && !batches.empty())
		index_buffer->storage(batches.front().get_required_buffer_size(false), STATIC);
	dirty = 0;
}

void Mesh::draw(Renderer& renderer)
{
	draw_batches(renderer, vtx_setup, 0);
}

void Mesh::draw_instanced(Renderer& renderer, const VertexSetup& setup, unsigned count)
{
	// The setup may add instance data, but its vertices must be this mesh's own, as the batches
	// index into them.
	if(setup.get_vertex_array()!=&vertices)
		throw std::invalid_argument("Mesh::draw_instanced");
	draw_batches(renderer, setup, count);
}

void Mesh::draw_batches(Renderer& renderer, const VertexSetup& setup, unsigned count)
{
	if(manager)
	{
		// Reported before the loading check, so the manager hears of the use even when nothing can
		// be drawn yet.
		manager->resource_used(*this);
		if(disallow_rendering)
			return;
	}
	if(batches.empty())
		return;
	if(dirty)
		allocate_buffers();

	renderer.set_vertex_setup(&setup);
	renderer.set_front_face(winding);
	for(const Batch& b: batches)
	{
		if(count)
			renderer.draw_instanced(b, count);
		else
			renderer.draw(b);
	}
}

std::unique_ptr<Resource::AsyncLoader> Mesh::load(IO::Seekable& io, Resources*)
{
	return std::make_unique<AsyncLoader>(*this, io);
}

std::uint64_t Mesh::get_data_size() const
{
	return (vertex_buffer ? vertex_buffer->get_size() : 0)+(index_buffer ? index_buffer->get_size() : 0);
}

// The vertices and batches let go of the buffers before these are destroyed.
void Mesh::unload()
{
	vertices.clear();
	vertices.use_buffer(nullptr);
	batches.clear();
	vtx_setup.unload();
	index_buffer.reset();
	vertex_buffer.reset();
}

Mesh::AsyncLoader::AsyncLoader(Mesh& m, IO::Seekable& i):
	mesh(m),
	io(i)
{
	mesh.disallow_rendering = true;
	// Creates the buffers up front, so that batches parsed in phase 0 find an index buffer. While
	// its size is 0, resize_buffers keeps it.
	mesh.resize_buffers(VERTEX_BUFFER|INDEX_BUFFER);
}

Mesh::AsyncLoader::~AsyncLoader()
{
	mesh.disallow_rendering = false;
}

bool Mesh::AsyncLoader::process()
{
	switch(phase)
	{
	case 0:
		{
			DataFile::Parser parser(io, "async");
			// False keeps the "vertices" statement from calling resize_buffers on the loading
			// thread.
			Mesh::Loader loader(mesh, false);
			loader.load(parser);
		}
		break;
	case 1:
		mesh.allocate_buffers();
		if(mesh.vertices.get_dirty())
			vertex_updater = mesh.vertices.create_async_updater();
		if(!mesh.batches.empty() && mesh.batches.front().get_dirty())
			index_updater = mesh.batches.front().create_async_updater();
		break;
	case 2:
		if(vertex_updater)
			vertex_updater->upload_data();
		if(index_updater)
			index_updater->upload_data();
		break;
	case 3:
		vertex_updater.reset();
		index_updater.reset();
		break;
	}
	++phase;
	return phase>=4;
}

Mesh::Loader::Loader(Mesh& m, bool gl):
	ObjectLoader<Mesh>(m),
	allow_gl_calls(gl)
{
	add("batch", &Loader::batch);
	add("storage", &Loader::storage);
	// Registered twice: the statement may carry a vertex format or rely on one set earlier.
	add("vertices", &Loader::vertices);
	add("vertices", &Loader::vertices_with_format);
	add("winding", &Loader::winding);
}

void Mesh::Loader::batch(PrimitiveType type)
{
	// The index check after the last statement names the source.
	source = get_source();
	Batch b(type);
	Batch::Loader ldr(b);
	load_sub(ldr);
	// Keeps the largest index over all batches and its line: maxima of 7, 12 and 9 leave 12. The
	// flag tells no indices apart from a largest index of 0.
	if(b.size() && (!has_indices || b.get_max_index()>max_index))
	{
		has_indices = true;
		max_index = b.get_max_index();
		max_index_line = ldr.get_max_index_line();
	}
	obj.add_batch(std::move(b));
}

void Mesh::Loader::storage(const std::vector<VertexAttribute>& attrs)
{
	if(attrs.empty())
		throw std::invalid_argument("No vertex attributes");
	VertexFormat format;
	for(VertexAttribute a: attrs)
		format = (format, a);
	// Repeating the same format is accepted; a different one reaches Mesh::storage, which throws
	// once a format is set.
	if(format!=obj.vertices.get_format())
		obj.storage(format);
}

void Mesh::Loader::vertices()
{
	VertexArray::Loader ldr(obj.vertices);
	load_sub(ldr);
	if(allow_gl_calls)
		obj.resize_buffers(VERTEX_BUFFER);
}

void Mesh::Loader::vertices_with_format(const std::vector<VertexAttribute>& attrs)
{
	storage(attrs);
	vertices();
}

void Mesh::Loader::winding(FaceWinding w)
{
	obj.winding = w;
}

// With 4 vertices the highest valid index is 3, so 4 fails. The batches are already in the mesh
// when this throws.
void Mesh::Loader::finish()
{
	// Checked after the last statement: the vertices may follow the batches.
	if(has_indices && max_index>=obj.get_vertex_count())
		throw DataFile::data_error(source, max_index_line,
			format("index %d is past the last of %d vertices", max_index, obj.get_vertex_count()));
}

} // namespace GL
} // namespace Qor
