#ifndef QOR_GL_MATERIAL_DETAIL_IS_NOT_BLACK_H
#define QOR_GL_MATERIAL_DETAIL_IS_NOT_BLACK_H

#include "gl/color.h"

namespace Qor {
namespace GL {
namespace Internal {

/// NaN counts as not black, like any other value that is not 0.
inline bool is_not_black(const Color& c)
{
	return !(c.r==0.0f) || !(c.g==0.0f) || !(c.b==0.0f);
}

} // namespace Internal
} // namespace GL
} // namespace Qor

#endif
