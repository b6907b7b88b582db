#ifndef QOR_GL_SL_ANALYSIS_DETAIL_BASIC_TYPE_H
#define QOR_GL_SL_ANALYSIS_DETAIL_BASIC_TYPE_H

#include "gl/sl/syntax.h"

namespace Qor {
namespace GL {
namespace SL {
namespace Detail {

/** The type as a basic type, or null. */
inline BasicTypeDeclaration* basic(TypeDeclaration* type)
{
	return as_basic_type(type);
}

} // namespace Detail
} // namespace SL
} // namespace GL
} // namespace Qor

#endif
