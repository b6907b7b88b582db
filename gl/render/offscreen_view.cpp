/*
 * Builds the view's own render target from the given size and format.
 */
#include "gl/render/offscreen_view.h"

namespace Qor {
namespace GL {

OffscreenView::OffscreenView(unsigned width, unsigned height, const FrameFormat& format):
	target(width, height, format)
{ }

} // namespace GL
} // namespace Qor
