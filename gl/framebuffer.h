#ifndef QOR_GL_FRAMEBUFFER_H
#define QOR_GL_FRAMEBUFFER_H

#include <vector>
#include "gl/backends/opengl/opengl_framebuffer.h"
#include "gl/frame_format.h"
#include "gl/texture_cube_face.h"

namespace Qor {
namespace GL {

class Texture;
class Texture2D;
class Texture2DMultisample;
class Texture3D;
class TextureCube;

/**
A render target made of textures: a frame format and, for each of its
attachments, the texture, level and layer drawn into.  Changes are recorded
at once and go to GL in the next refresh.  The textures are not owned.
*/
class Framebuffer: public OpenGLFramebuffer
{
public:
	struct Attachment
	{
		Texture* tex = nullptr;
		/// The single-sample texture a multisample attachment resolves into.
		Texture2D* resolve = nullptr;
		unsigned level = 0;
		/// A layer, cube face or 3D slice; -1 for all of them at once.
		int layer = 0;
	};

private:
	FrameFormat format;
	std::vector<Attachment> attachments;
	unsigned width = 0;
	unsigned height = 0;
	unsigned layers = 0;
	/// Bit i: attachment i changed since the last refresh.
	unsigned dirty = 0;

	struct SystemTag { };
	explicit Framebuffer(SystemTag);

public:
	/// An off-screen framebuffer without format.
	Framebuffer();
	/// An off-screen framebuffer with one single-sampled attachment.
	explicit Framebuffer(FrameAttachment a);
	explicit Framebuffer(const FrameFormat& f);
	Framebuffer(Framebuffer&& other) = default;
	~Framebuffer();

	/// The window system's framebuffer with the buffers GL reports for it.
	static Framebuffer system();
	/// The window system's framebuffer takes the window's new size.
	void resize_system(unsigned width, unsigned height);

	/** Sets the format once: invalid_operation "Framebuffer::set_format"
	when one is set, std::invalid_argument for an empty format or one the
	driver cannot render into. */
	void set_format(const FrameFormat& f);

	/** Attaches a level of a texture whose pixels give exactly one of the
	format's attachments.  invalid_operation "Framebuffer::attach" without
	format; incompatible_data "Framebuffer::attach" when the typed attachment
	or the sample count does not fit the format. */
	void attach(FrameAttachment a, Texture2D& tex, unsigned level = 0);
	/// A multisample texture, resolving into resolve when it is not null.
	void attach(FrameAttachment a, Texture2DMultisample& tex, Texture2D* resolve = nullptr);
	/// One slice of a 3D texture or one layer of a 2D array.
	void attach(FrameAttachment a, Texture3D& tex, unsigned layer, unsigned level = 0);
	void attach(FrameAttachment a, TextureCube& tex, TextureCubeFace face, unsigned level = 0);
	/// Every layer at once, for a geometry shader; needs GL_ARB_geometry_shader4.
	void attach_layered(FrameAttachment a, Texture3D& tex, unsigned level = 0);
	void attach_layered(FrameAttachment a, TextureCube& tex, unsigned level = 0);
	/** Removes the texture of a's kind; nothing happens when the format lacks
	it.  invalid_operation "Framebuffer::detach" without format. */
	void detach(FrameAttachment a);

	Texture* get_attachment(FrameAttachment a) const;
	Texture* get_attachment(unsigned index) const;
	Texture2D* get_resolve_attachment(FrameAttachment a) const;
	Texture2D* get_resolve_attachment(unsigned index) const;

	const FrameFormat& get_format() const { return format; }
	const std::vector<Attachment>& get_attachments() const { return attachments; }
	unsigned get_width() const { return width; }
	unsigned get_height() const { return height; }
	unsigned get_layers() const { return layers; }
	unsigned get_dirty_mask() const { return dirty; }

	/// Sends the changes since the last refresh to GL.
	void refresh();
	/** framebuffer_incomplete when an attachment has no texture, when
	layered and single-layer attachments are mixed, or when GL found the
	framebuffer incomplete at the last refresh. */
	void check_completeness() const;

private:
	void attach_common(FrameAttachment a, Texture& tex, Texture2D* resolve, unsigned level, int layer, unsigned samples);
	void update_size();
	int find(FrameAttachment a) const;
};

} // namespace GL
} // namespace Qor

#endif
