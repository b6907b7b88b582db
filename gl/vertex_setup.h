#ifndef QOR_GL_VERTEX_SETUP_H
#define QOR_GL_VERTEX_SETUP_H

#include <cstdint>
#include "gl/backends/opengl/opengl_vertex_setup.h"
#include "gl/data_type.h"
#include "gl/vertex_format.h"

namespace Qor {
namespace GL {

class Buffer;
class VertexArray;

/**
Where the vertex shader's inputs come from: a vertex array, optionally an
instance array, and the index buffer.  Setters record what changed; refresh
pushes it to the vertex array object.
*/
class VertexSetup: public OpenGLVertexSetup
{
public:
	enum ComponentMask: unsigned
	{
		VERTEX_ARRAY = 1,
		INSTANCE_ARRAY = 2,
		INDEX_BUFFER = 4
	};

private:
	mutable unsigned dirty = 0;
	const VertexArray* vertex_array = nullptr;
	VertexFormat vertex_format;
	const VertexArray* inst_array = nullptr;
	VertexFormat inst_format;
	const Buffer* index_buffer = nullptr;
	DataType index_type = UNSIGNED_SHORT;

public:
	VertexSetup() = default;
	VertexSetup(VertexSetup&&) = default;
	~VertexSetup();

	/// Fixes the format for drawing without instances.
	void set_format(const VertexFormat&);
	void set_format_instanced(const VertexFormat& vertex, const VertexFormat& instance);
	void set_vertex_array(const VertexArray&);
	void set_instance_array(const VertexArray&);
	void set_index_buffer(const Buffer*, DataType);
	/// Pushes the recorded changes.
	void refresh() const;
	/// Drops the arrays and the index buffer, keeping the formats.
	void unload();

	unsigned get_dirty() const { return dirty; }
	const VertexArray* get_vertex_array() const { return vertex_array; }
	const VertexArray* get_instance_array() const { return inst_array; }
	const VertexFormat& get_vertex_format() const { return vertex_format; }
	const VertexFormat& get_instance_format() const { return inst_format; }
	const Buffer* get_index_buffer() const { return index_buffer; }
	DataType get_index_type() const { return index_type; }

private:
	static bool verify_format(const VertexFormat&);
	void check_array(const VertexArray&, const VertexFormat&, const char* caller) const;
};

} // namespace GL
} // namespace Qor

#endif
