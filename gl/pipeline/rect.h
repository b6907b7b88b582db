#ifndef QOR_GL_PIPELINE_RECT_H
#define QOR_GL_PIPELINE_RECT_H

namespace Qor {
namespace GL {

/** A viewport or scissor rectangle in pixels from the lower left corner;
(0, 0, 0xFFFFFFFF, 0xFFFFFFFF) covers the whole target. */
struct Rect
{
	int left = 0;
	int bottom = 0;
	unsigned width = 0xFFFFFFFFU;
	unsigned height = 0xFFFFFFFFU;

	Rect() = default;
	Rect(int l, int b, unsigned w, unsigned h): left(l), bottom(b), width(w), height(h) { }

	bool operator==(const Rect& o) const
	{ return left==o.left && bottom==o.bottom && width==o.width && height==o.height; }
	bool operator!=(const Rect& o) const { return !(*this==o); }
};

} // namespace GL
} // namespace Qor

#endif
