#ifndef QOR_GL_TEXTURE_CUBE_FACE_H
#define QOR_GL_TEXTURE_CUBE_FACE_H

#include <cstdint>
#include "gl/linal/vector.h"

namespace Qor {

class ConversionBuffer;

namespace GL {

/// The six faces of a cube map, in the order of their GL face targets.
enum TextureCubeFace: std::uint32_t
{
	POSITIVE_X = 0,
	NEGATIVE_X = 1,
	POSITIVE_Y = 2,
	NEGATIVE_Y = 3,
	POSITIVE_Z = 4,
	NEGATIVE_Z = 5
};

/// The direction a face looks along from the cube's centre.
const LinAl::Vector3& get_face_direction(TextureCubeFace face);
/// The direction of the face's s texture axis.
const LinAl::Vector3& get_s_direction(TextureCubeFace face);
/// The direction of the face's t texture axis.
const LinAl::Vector3& get_t_direction(TextureCubeFace face);

/// Reads one of the six upper-case face names.
void operator>>(const ConversionBuffer& conv, TextureCubeFace& face);

} // namespace GL
} // namespace Qor

#endif
