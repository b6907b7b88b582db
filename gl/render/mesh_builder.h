#ifndef QOR_GL_RENDER_MESH_BUILDER_H
#define QOR_GL_RENDER_MESH_BUILDER_H

#include <vector>
#include "gl/render/primitive_builder.h"

namespace Qor {
namespace GL {

class Mesh;

/**
Builds vertices and batches into a mesh.  The mesh's vertex buffer is sized
when the builder is destroyed, so it is up to date only after that.
*/
class MeshBuilder: public PrimitiveBuilder
{
private:
	Mesh& mesh;
	/// The open primitive's indices, kept between primitives for their room.
	std::vector<unsigned> indices;
	/// The last primitive type found drawable, so that a run of one type is checked once.
	PrimitiveType checked_type = POINTS;
	bool type_checked = false;

public:
	explicit MeshBuilder(Mesh&);
	~MeshBuilder() override;

	/// Element indices count from the vertices added after this call.
	void offset_to_end();

protected:
	void begin_() override;
	void end_() override;
	void element_(unsigned index) override;
	void consecutive_primitives_(unsigned first, unsigned size, std::size_t count) override;
};

} // namespace GL
} // namespace Qor

#endif
