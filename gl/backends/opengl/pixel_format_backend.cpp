/*
 * Translates component layouts and storage formats into OpenGL enumerants, with one switch for
 * each kind. Both functions are pure lookups without state or GL calls, so they need no current
 * context.
 */
#include "gl/backends/opengl/pixel_format_backend.h"
#include <stdexcept>
#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor {
namespace GL {

unsigned get_gl_components(PixelComponents comp)
{
	switch(comp)
	{
	case RED: return GL_RED;
	case RG: return GL_RG;
	case RGB: return GL_RGB;
	case RGBA: return GL_RGBA;
	case DEPTH_COMPONENT: return GL_DEPTH_COMPONENT;
	case STENCIL_INDEX: return GL_STENCIL_INDEX;
	default: throw std::invalid_argument("get_gl_components");
	}
}

// Sized formats also fix the storage of a component, which the layouts above leave open: RG gives
// GL_RG, while RG16F gives GL_RG16F with 16-bit floats.
unsigned get_gl_pixelformat(PixelFormat fmt)
{
	switch(fmt)
	{
	case R8: return GL_R8;
	case R16F: return GL_R16F;
	case R32F: return GL_R32F;
	case RG8: return GL_RG8;
	case RG16F: return GL_RG16F;
	case RG32F: return GL_RG32F;
	case RGB8: return GL_RGB8;
	case RGB16F: return GL_RGB16F;
	case RGB32F: return GL_RGB32F;
	case RGBA8: return GL_RGBA8;
	case RGBA16F: return GL_RGBA16F;
	case RGBA32F: return GL_RGBA32F;
	case SRGB8: return GL_SRGB8;
	case SRGB8_ALPHA8: return GL_SRGB8_ALPHA8;
	case DEPTH_COMPONENT16: return GL_DEPTH_COMPONENT16;
	case DEPTH_COMPONENT24: return GL_DEPTH_COMPONENT24;
	case DEPTH_COMPONENT32: return GL_DEPTH_COMPONENT32;
	case DEPTH_COMPONENT32F: return GL_DEPTH_COMPONENT32F;
	case STENCIL_INDEX8: return GL_STENCIL_INDEX8;
	// The message is the function's name, which tells a failure here from one in
	// get_gl_components.
	default: throw std::invalid_argument("get_gl_pixelformat");
	}
}

} // namespace GL
} // namespace Qor
