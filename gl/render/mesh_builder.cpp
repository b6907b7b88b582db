#include "gl/render/mesh_builder.h"
#include "gl/batch.h"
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
	// A type the driver cannot draw is refused before any vertex is taken.
	if(!type_checked || type!=checked_type)
	{
		Batch probe(type);
		checked_type = type;
		type_checked = true;
	}
	indices.clear();
}

void MeshBuilder::element_(unsigned index)
{
	indices.push_back(index);
}

void MeshBuilder::end_()
{
	mesh.add_primitive(type, indices);
}

void MeshBuilder::consecutive_primitives_(unsigned first, unsigned size, std::size_t count)
{
	// All of them join the mesh's last batch in one go.
	indices.resize(size*count);
	for(unsigned& i: indices)
		i = first++;
	mesh.add_primitives(type, indices.data(), indices.size(), size);
}

} // namespace GL
} // namespace Qor
