#ifndef QOR_GL_COMPONENT_SWIZZLE_H
#define QOR_GL_COMPONENT_SWIZZLE_H

#include <cstdint>

namespace Qor {
namespace GL {

/// How the components a texture stores appear to shaders.
enum ComponentSwizzle: std::uint32_t
{
	NO_SWIZZLE,
	R_TO_LUMINANCE,
	RG_TO_LUMINANCE_ALPHA,
	RGB_TO_BGR,
	RGBA_TO_RGB
};

} // namespace GL
} // namespace Qor

#endif
