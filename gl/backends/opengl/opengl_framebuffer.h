#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_FRAMEBUFFER_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_FRAMEBUFFER_H

#include <cstdint>
#include "core/non_copyable.h"
#include "gl/frame_format.h"

namespace Qor {
namespace GL {

class Framebuffer;

/**
The GL framebuffer object of a framebuffer, and for multisampled formats a
second one whose attachments a resolve copies into.
*/
class OpenGLFramebuffer: public NonCopyable
{
protected:
	/// 0 for the window-system framebuffer.
	std::uint32_t id = 0;
	/// 0 until a multisampled format needs it.
	std::uint32_t resolve_id = 0;
	/// Completeness as last read from GL (a GLenum).
	std::uint32_t status;

	/** The window system's framebuffer, or a new off-screen one (which needs
	GL_EXT_framebuffer_object). */
	explicit OpenGLFramebuffer(bool system);
	/// Takes over both GL names.
	OpenGLFramebuffer(OpenGLFramebuffer&& other);
	~OpenGLFramebuffer();

	/// Creates the resolve framebuffer's name unless it exists.
	void create_resolve();
	/// Sends the masked attachments and the draw buffers to the main or the resolve framebuffer.
	void update(unsigned mask, bool resolve);
	/// The main framebuffer, then the resolve one when an attachment resolves.
	void update_attachments(unsigned mask);
	/// framebuffer_incomplete unless the last status read was complete.
	void check_status() const;

	/// Whether the driver can render into every attachment of the format.
	static bool is_renderable(const FrameFormat& format);
	/// The buffers the window system's framebuffer has.
	static FrameFormat query_system_format();
	/// unsupported_extension without GL_ARB_geometry_shader4.
	static void require_layered();

public:
	std::uint32_t get_id() const { return id; }
	std::uint32_t get_resolve_id() const { return resolve_id; }
	std::uint32_t get_status() const { return status; }

private:
	const Framebuffer& self() const;
	static std::uint32_t create_name();
	/** Whether attachments are set on the framebuffer's name, unbound. */
	static bool attaches_by_name();
};

} // namespace GL
} // namespace Qor

#endif
