#ifndef QOR_GL_VERTEX_ARRAY_BUILDER_H
#define QOR_GL_VERTEX_ARRAY_BUILDER_H

#include "gl/vertex_builder.h"

namespace Qor {
namespace GL {

class VertexArray;

/// Appends the vertices it builds to a vertex array, converted to the array's format.
class VertexArrayBuilder: public VertexBuilder
{
private:
	VertexArray& array;

public:
	explicit VertexArrayBuilder(VertexArray& a): array(a) { }

protected:
	void vertex_(const Vector4& position) override;
};

} // namespace GL
} // namespace Qor

#endif
