#ifndef QOR_GL_FACE_WINDING_H
#define QOR_GL_FACE_WINDING_H

#include <cstdint>

namespace Qor {

class ConversionBuffer;

namespace GL {

/// Which way round the front faces of a mesh are wound.
enum FaceWinding: std::uint8_t
{
	NON_MANIFOLD,
	CLOCKWISE,
	COUNTERCLOCKWISE
};

void operator>>(const ConversionBuffer& buf, FaceWinding& winding);

} // namespace GL
} // namespace Qor

#endif
