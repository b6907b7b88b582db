#ifndef QOR_GL_RENDER_OFFSCREEN_VIEW_H
#define QOR_GL_RENDER_OFFSCREEN_VIEW_H

#include "gl/render/render_target.h"
#include "gl/render/view.h"

namespace Qor {
namespace GL {

/// A view into its own render target, whose textures others then sample.
class OffscreenView: public View
{
private:
	RenderTarget target;

public:
	OffscreenView(unsigned width, unsigned height, const FrameFormat&);

	const Framebuffer& get_target() const override { return target.get_framebuffer(); }
	const RenderTarget& get_render_target() const { return target; }
};

} // namespace GL
} // namespace Qor

#endif
