// The extension requirements of pixel formats and data types; apart from their tables because
// the extension units bring their own view of the GL headers.
#include <stdexcept>
#include "gl/backends/opengl/data_type_backend.h"
#include "gl/backends/opengl/pixel_format_backend.h"
#include "gl/extensions/arb_depth_buffer_float.h"
#include "gl/extensions/arb_depth_texture.h"
#include "gl/extensions/arb_gpu_shader_fp64.h"
#include "gl/extensions/arb_texture_float.h"
#include "gl/extensions/arb_texture_rg.h"
#include "gl/extensions/ext_texture_srgb.h"
#include "gl/extensions/nv_non_square_matrices.h"
#include "gl/extensions/oes_required_internalformat.h"
#include "gl/extensions/oes_texture_stencil8.h"

namespace Qor {
namespace GL {

namespace {

// A requirement that succeeded is not checked again; a missing extension throws at every call.
void require_texture_rg() { static RequiredExtension r(GL_ARB_texture_rg); }
// Each extension has a function of its own because a local static is constructed at the first
// call, so a format tests only what it needs. If the constructor throws, the static stays
// unconstructed and the next call tries again.
void require_texture_float() { static RequiredExtension r(GL_ARB_texture_float); }
void require_internalformat() { static RequiredExtension r(GL_OES_required_internalformat); }
void require_srgb() { static RequiredExtension r(GL_EXT_texture_sRGB); }
void require_depth_texture() { static RequiredExtension r(GL_ARB_depth_texture); }
void require_depth_float() { static RequiredExtension r(GL_ARB_depth_buffer_float); }
void require_stencil8() { static RequiredExtension r(GL_OES_texture_stencil8); }
void require_non_square() { static RequiredExtension r(GL_NV_non_square_matrices); }
void require_fp64() { static RequiredExtension r(GL_ARB_gpu_shader_fp64); }

} // namespace

// Returns quietly when the format can be used; otherwise the exception of the first missing
// extension reaches the caller. A new format needs a case here as well as in get_gl_pixelformat,
// or it ends in the default.
void require_pixelformat(PixelFormat fmt)
{
	switch(fmt)
	{
	case R8:
	case RG8:
		require_texture_rg();
		break;
	case R16F:
	case R32F:
	case RG16F:
	case RG32F:
		// One- and two-component float formats depend on two extensions, one for the component
		// layout and one for the float storage. RGBA16F below needs only the second.
		require_texture_rg();
		require_texture_float();
		break;
	case RGB8:
	case RGBA8:
		require_internalformat();
		break;
	case RGB16F:
	case RGB32F:
	case RGBA16F:
	case RGBA32F:
		require_texture_float();
		break;
	case SRGB8:
	case SRGB8_ALPHA8:
		require_srgb();
		break;
	case DEPTH_COMPONENT16:
	case DEPTH_COMPONENT24:
	case DEPTH_COMPONENT32:
		// Both are needed; when both are missing, the depth texture extension is the one reported.
		require_depth_texture();
		require_internalformat();
		break;
	case DEPTH_COMPONENT32F:
		require_depth_float();
		break;
	case STENCIL_INDEX8:
		require_stencil8();
		break;
	default:
		throw std::invalid_argument("require_pixelformat");
	}
}

void require_type(DataType type)
{
	if(get_type_rows(type)>1 && get_type_columns(type)>1)
		require_non_square();
	// The size alone would also match an eight-byte integer type, so the type must be floating
	// point too.
	if(is_float(type) && get_element_size(type)==8)
		require_fp64();
}

} // namespace GL
} // namespace Qor
