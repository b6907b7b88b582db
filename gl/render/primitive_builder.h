#ifndef QOR_GL_RENDER_PRIMITIVE_BUILDER_H
#define QOR_GL_RENDER_PRIMITIVE_BUILDER_H

#include <cstddef>
#include "gl/primitive_type.h"
#include "gl/vertex_array_builder.h"
#include "gl/vertex_builder.h"

namespace Qor {
namespace GL {

class VertexArray;

/**
Groups the vertices it emits into primitives.  Between begin and end every
vertex also becomes the primitive's next element; element adds an existing
vertex, counted from the offset.
*/
class PrimitiveBuilder: public VertexBuilder
{
protected:
	VertexArray& array;
	VertexArrayBuilder vab;
	PrimitiveType type = POINTS;
	bool in_batch = false;
	unsigned offs = 0;

	explicit PrimitiveBuilder(VertexArray&);

public:
	/// invalid_operation "PrimitiveBuilder::begin" inside a primitive.
	void begin(PrimitiveType);
	void end();
	/// Vertex index + offset; std::out_of_range when it is not below the vertex count.
	void element(unsigned index);
	/// Element indices count from vertex o; o may equal the vertex count.
	void offset(unsigned o);
	PrimitiveType get_type() const;
	/** The same as begin (TRIANGLE_STRIP), texcoord (s, t) and vertex (x, y)
	for each corner given as x, y, s, t, then end; the vertices take their
	room in the array at once. */
	void textured_quad(const float (&corners)[4][4]) { textured_quads(&corners, 1); }
	/// The same as textured_quad for each of count quads; their vertices take their room at once.
	void textured_quads(const float (*quads)[4][4], std::size_t count);

protected:
	void vertex_(const Vector4&) override;
	virtual void begin_() = 0;
	virtual void end_() = 0;
	virtual void element_(unsigned index) = 0;
	/** Primitives of the current type, each of size consecutive vertices from
	first; the first primitive is already begun.  The same as element_ for its
	vertices and end_, then begin_, element_ and end_ for each further one. */
	virtual void consecutive_primitives_(unsigned first, unsigned size, std::size_t count);
};

} // namespace GL
} // namespace Qor

#endif
