/*
 * Converts a batch's primitive and index types to GL constants once, when they are set, and checks
 * the extensions that patches and primitive restart need.
 */
#include "gl/backends/opengl/opengl_batch.h"
#include "gl/backends/opengl/data_type_backend.h"
#include "gl/backends/opengl/primitive_type_backend.h"
#include "gl/extensions/arb_tessellation_shader.h"
#include "gl/extensions/qor_primitive_restart.h"

namespace Qor {
namespace GL {

OpenGLBatch::OpenGLBatch(PrimitiveType type):
	gl_prim_type(get_gl_primitive_type(type)),
	gl_index_type(GL_UNSIGNED_SHORT)
{
	// The static sits inside the branch, so other primitive types do not demand tessellation
	// support.
	if(type==PATCHES)
		static RequiredExtension _ext(GL_ARB_tessellation_shader);
}

void OpenGLBatch::set_index_type(DataType type)
{
	gl_index_type = get_gl_type(type);
}

bool OpenGLBatch::check_restart(bool require)
{
	if(require)
		static RequiredExtension _ext(GL_QOR_primitive_restart);
	return static_cast<bool>(GL_QOR_primitive_restart);
}

} // namespace GL
} // namespace Qor
