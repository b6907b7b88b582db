#ifndef QOR_GL_COLOR_H
#define QOR_GL_COLOR_H

namespace Qor {
namespace GL {

/// Linear RGB with straight alpha.
struct Color
{
	float r = 0.0f;
	float g = 0.0f;
	float b = 0.0f;
	float a = 0.0f;

	Color() = default;
	Color(float r_, float g_, float b_): r(r_), g(g_), b(b_), a(1.0f) { }
	Color(float r_, float g_, float b_, float a_): r(r_), g(g_), b(b_), a(a_) { }

	/// Treats r, g and b as sRGB-encoded and decodes them; alpha is unchanged.
	Color to_linear() const;
};

} // namespace GL
} // namespace Qor

#endif
