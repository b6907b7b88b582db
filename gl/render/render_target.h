#ifndef QOR_GL_RENDER_RENDER_TARGET_H
#define QOR_GL_RENDER_RENDER_TARGET_H

#include <memory>
#include <vector>
#include "core/non_copyable.h"
#include "gl/frame_format.h"
#include "gl/framebuffer.h"

namespace Qor {
namespace GL {

class Texture;
class Texture2D;

/**
A framebuffer with the textures it renders into, one per attachment of its
format.  With multisampling each attachment draws into a multisampled texture
that resolves into a plain 2D one, so users always sample single-sample
textures.
*/
class RenderTarget: public NonCopyable
{
private:
	unsigned width;
	unsigned height;
	/// In attachment order; with samples, the multisampled texture before its resolve texture.
	std::vector<std::unique_ptr<Texture>> textures;
	Framebuffer framebuffer;

public:
	RenderTarget(unsigned width, unsigned height, const FrameFormat&);
	~RenderTarget();

	unsigned get_width() const { return width; }
	unsigned get_height() const { return height; }
	const Framebuffer& get_framebuffer() const { return framebuffer; }
	Framebuffer& get_framebuffer() { return framebuffer; }

	/// The single-sample texture of the format's attachment at that index; std::out_of_range past the end.
	const Texture2D& get_target_texture(unsigned index) const;
	/// key_error when the format has no attachment of that kind.
	const Texture2D& get_target_texture(FrameAttachment) const;
};

} // namespace GL
} // namespace Qor

#endif
