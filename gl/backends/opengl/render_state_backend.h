#ifndef QOR_GL_BACKENDS_OPENGL_RENDER_STATE_BACKEND_H
#define QOR_GL_BACKENDS_OPENGL_RENDER_STATE_BACKEND_H

#include <cstdint>
#include "gl/pipeline/blend_equation.h"
#include "gl/pipeline/blend_factor.h"
#include "gl/pipeline/predicate.h"
#include "gl/pipeline/stencil_op.h"
#include "gl/pipeline/texture_filter.h"
#include "gl/pipeline/texture_wrap.h"

namespace Qor {
namespace GL {

/* GL enumerants of the render-state enumerations; a value past the end of
its table throws std::invalid_argument with the function's name. */
std::uint32_t get_gl_predicate(Predicate);
std::uint32_t get_gl_blend_equation(BlendEquation);
std::uint32_t get_gl_blend_factor(BlendFactor);
std::uint32_t get_gl_stencil_op(StencilOp);
std::uint32_t get_gl_filter(TextureFilter);
std::uint32_t get_gl_wrap(TextureWrap);

} // namespace GL
} // namespace Qor

#endif
