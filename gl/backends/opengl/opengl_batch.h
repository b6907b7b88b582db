#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_BATCH_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_BATCH_H

#include <cstdint>
#include "gl/data_type.h"
#include "gl/primitive_type.h"

namespace Qor {
namespace GL {

/// The GL side of a batch of indices: its primitive mode and index type.
class OpenGLBatch
{
protected:
	std::uint32_t gl_prim_type;
	std::uint32_t gl_index_type;

public:
	/** Unsigned short indices.  A PATCHES batch needs
	GL_ARB_tessellation_shader. */
	explicit OpenGLBatch(PrimitiveType type);

	/// UNSIGNED_SHORT or UNSIGNED_INT.
	void set_index_type(DataType type);

	/** Whether the driver has primitive restart; with require, its absence
	throws unsupported_extension instead. */
	static bool check_restart(bool require);

	std::uint32_t get_gl_prim_type() const { return gl_prim_type; }
	std::uint32_t get_gl_index_type() const { return gl_index_type; }
};

} // namespace GL
} // namespace Qor

#endif
