#ifndef QOR_GL_VERTEX_ARRAY_BUILDER_H
#define QOR_GL_VERTEX_ARRAY_BUILDER_H

#include <vector>
#include "gl/vertex_builder.h"
#include "gl/vertex_format.h"

namespace Qor {
namespace GL {

class VertexArray;

/// Appends the vertices it builds to a vertex array, converted to the array's format.
class VertexArrayBuilder: public VertexBuilder
{
private:
	/// Where and how one attribute of the format is written.
	struct Slot
	{
		VertexAttribute attr;
		unsigned semantic;
		unsigned offset;
		unsigned count;
		/// 32-bit floats are copied as they are.
		bool plain_float;
	};

	VertexArray& array;
	Slot slots[VertexFormat::MAX_ATTRIBUTES];
	unsigned slot_count = 0;
	bool planned = false;

public:
	explicit VertexArrayBuilder(VertexArray& a): array(a) { }

	/** Appends a vertex at position, already transformed, with values[s] for
	every other semantic s of the format; semantics past the end of values stay
	zero. */
	void append_vertex(const Vector4& position, const std::vector<Vector4>& values);
	/// The same into vertex storage already appended to the array.
	void write_vertex(char* ptr, const Vector4& position, const std::vector<Vector4>& values);

protected:
	void vertex_(const Vector4& position) override { append_vertex(position, attributes); }

private:
	void plan();
};

} // namespace GL
} // namespace Qor

#endif
