#include "gl/render/mesh_builder.h"
#include "gl/mesh.h"

namespace Qor {
namespace GL {

MeshBuilder::MeshBuilder(Mesh& m):
	PrimitiveBuilder(m.get_vertices()),
	mesh(m)
{ }

MeshBuilder::~MeshBuilder()
{
	try
	{
		mesh.resize_buffers(Mesh::VERTEX_BUFFER);
	}
	catch(...)
	{
		// A destructor must not throw; the next draw sizes the buffers again.
	}
}

void MeshBuilder::offset_to_end()
{
	offset(mesh.get_vertex_count());
}

void MeshBuilder::begin_()
{
	batch.emplace(type);
	indices.clear();
}

void MeshBuilder::element_(unsigned index)
{
	indices.push_back(index);
}

void MeshBuilder::end_()
{
	batch->append(indices);
	mesh.add_batch(std::move(*batch));
	batch.reset();
}

} // namespace GL
} // namespace Qor
