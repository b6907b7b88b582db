/*
 * Translates render-state enumerations into OpenGL enumerants by using each value as an index into
 * a constant table. The public functions differ only in the table and the name they hand to
 * look_up, which does the range check for them.
 */
#include "gl/backends/opengl/render_state_backend.h"
#include <cstddef>
#include <stdexcept>
#include "gl/backends/opengl/gl_api.h"

namespace Qor {
namespace GL {

namespace {

// Taking the array by reference lets N be deduced, so the bound follows when a table grows.
template<typename E, std::size_t N>
std::uint32_t look_up(E value, const GLenum (&table)[N], const char* func)
{
	// The conversion to an unsigned type turns a negative value into a huge one, so a single
	// comparison covers both ends.
	if(static_cast<std::size_t>(value)>=N)
		throw std::invalid_argument(func);
	return table[value];
}

// Position is meaning in these tables: entries must stay in the order of the enumerators' values.
// A Predicate of 2 gives GL_LESS, and 8 throws.
const GLenum predicates[] = { GL_NEVER, GL_ALWAYS, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GREATER, GL_GEQUAL, GL_NOTEQUAL };
const GLenum blend_equations[] = { GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX };
const GLenum blend_factors[] =
{
	GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
	GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
	GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR, GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA
};
const GLenum stencil_ops[] = { GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP };
const GLenum filters[] =
{
	GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR,
	GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR
};
const GLenum wraps[] = { GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER, GL_MIRRORED_REPEAT };

} // namespace

std::uint32_t get_gl_predicate(Predicate p) { return look_up(p, predicates, "get_gl_predicate"); }
std::uint32_t get_gl_blend_equation(BlendEquation e) { return look_up(e, blend_equations, "get_gl_blend_equation"); }
std::uint32_t get_gl_blend_factor(BlendFactor f) { return look_up(f, blend_factors, "get_gl_blend_factor"); }
std::uint32_t get_gl_stencil_op(StencilOp o) { return look_up(o, stencil_ops, "get_gl_stencil_op"); }
std::uint32_t get_gl_filter(TextureFilter f) { return look_up(f, filters, "get_gl_filter"); }
std::uint32_t get_gl_wrap(TextureWrap w) { return look_up(w, wraps, "get_gl_wrap"); }

} // namespace GL
} // namespace Qor
