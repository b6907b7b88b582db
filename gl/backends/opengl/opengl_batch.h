#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_BATCH_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_BATCH_H

#include <cstdint>
#include "gl/data_type.h"
#include "gl/primitive_type.h"

namespace Qor {
namespace GL {

/// GL mode of a primitive type; std::invalid_argument for an unknown one.
unsigned get_gl_primitive_type(PrimitiveType type);

/// The GL side of a batch: its draw mode and index type.
class OpenGLBatch
{
protected:
	std::uint32_t gl_prim_type;
	std::uint32_t gl_index_type;

	explicit OpenGLBatch(PrimitiveType type);

	void set_index_type(DataType type);
public:
	/// Whether primitive restart can be used; with require, unsupported_extension when not.
	static bool check_restart(bool require);

	std::uint32_t get_gl_primitive_type() const { return gl_prim_type; }
	std::uint32_t get_gl_index_type() const { return gl_index_type; }
};

} // namespace GL
} // namespace Qor

#endif
