#include "gl/backends/opengl/opengl_batch.h"
#include <stdexcept>
#include "gl/backends/opengl/data_type_backend.h"
#include "gl/extensions/arb_tessellation_shader.h"
#include "gl/extensions/qor_primitive_restart.h"

namespace Qor {
namespace GL {

unsigned get_gl_primitive_type(PrimitiveType type)
{
	switch(type)
	{
	case POINTS: return GL_POINTS;
	case LINES: return GL_LINES;
	case LINE_STRIP: return GL_LINE_STRIP;
	case TRIANGLES: return GL_TRIANGLES;
	case TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
	case TRIANGLE_FAN: return GL_TRIANGLE_FAN;
	case PATCHES: return GL_PATCHES;
	default: throw std::invalid_argument("get_gl_primitive_type");
	}
}

OpenGLBatch::OpenGLBatch(PrimitiveType type):
	gl_prim_type(GL::get_gl_primitive_type(type)),
	gl_index_type(GL_UNSIGNED_SHORT)
{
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
