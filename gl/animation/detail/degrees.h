#ifndef QOR_GL_ANIMATION_DETAIL_DEGREES_H
#define QOR_GL_ANIMATION_DETAIL_DEGREES_H

namespace Qor {
namespace GL {
namespace Detail {

/// Data files give angles in degrees; widened before dividing so that 90 becomes the float nearest to pi/2.
inline float radians(float degrees)
{
	return static_cast<float>(static_cast<double>(degrees)/57.29577951308232);
}

} // namespace Detail
} // namespace GL
} // namespace Qor

#endif
