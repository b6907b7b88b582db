/*
 * Mirrors a framebuffer's attachments into GL framebuffer objects: one that is drawn to, and a
 * second for resolve targets, created when an attachment first has one. Attachment changes arrive
 * as a bit mask and go to the drawn object, whose completeness is stored for check_status to turn
 * into an exception later. Where the context can attach by name nothing is bound for this;
 * otherwise the update writes to whatever is bound, so its caller must bind the right object
 * first. The code also tells which formats the driver can render to and which buffers the window
 * system provides.
 */
#include "gl/backends/opengl/opengl_framebuffer.h"
#include "core/format.h"
#include "gl/backends/opengl/frame_format_backend.h"
#include "gl/backends/opengl/texture_cube_face_backend.h"
#include "gl/backends/opengl/pixel_format_backend.h"
#include "gl/error.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_draw_buffers.h"
#include "gl/extensions/arb_geometry_shader4.h"
#include "gl/extensions/arb_internalformat_query.h"
#include "gl/extensions/arb_internalformat_query2.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/extensions/ext_texture3d.h"
#include "gl/extensions/ext_texture_array.h"
#include "gl/extensions/qor_buffer_control.h"
#include "gl/framebuffer.h"
#include "gl/texture_2d.h"

namespace Qor {
namespace GL {

OpenGLFramebuffer::OpenGLFramebuffer(bool system):
	status(system ? GL_FRAMEBUFFER_COMPLETE : GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT)
{
	// Name 0 already denotes the window system's framebuffer, so nothing is created and the
	// destructor has nothing to delete.
	if(system)
		return;
	static RequiredExtension fbo(GL_EXT_framebuffer_object);
	id = create_name();
}

OpenGLFramebuffer::OpenGLFramebuffer(OpenGLFramebuffer&& other):
	id(other.id),
	resolve_id(other.resolve_id),
	status(other.status)
{
	// Zeroed names keep the moved-from object's destructor from deleting framebuffers that now
	// belong to this one.
	other.id = 0;
	other.resolve_id = 0;
}

OpenGLFramebuffer::~OpenGLFramebuffer()
{
	if(id)
		glDeleteFramebuffers(1, &id);
	if(resolve_id)
		glDeleteFramebuffers(1, &resolve_id);
}

std::uint32_t OpenGLFramebuffer::create_name()
{
	GLuint name = 0;
	// glCreateFramebuffers makes the object at once, as the named calls need; a name from
	// glGenFramebuffers becomes an object when it is first bound.
	if(GL_ARB_direct_state_access)
		glCreateFramebuffers(1, &name);
	else
		glGenFramebuffers(1, &name);
	return name;
}

bool OpenGLFramebuffer::attaches_by_name()
{
	/* glNamedFramebufferTexture is the named form of glFramebufferTexture,
	which a context without layered attachments (GL 3.1) refuses. */
	return GL_ARB_direct_state_access && GL_ARB_geometry_shader4;
}

const Framebuffer& OpenGLFramebuffer::self() const
{
	// An unchecked downcast: it holds while this object is the base part of a live Framebuffer, so
	// it must not be used from this class's constructor or destructor.
	return static_cast<const Framebuffer&>(*this);
}

void OpenGLFramebuffer::create_resolve()
{
	if(!resolve_id)
		resolve_id = create_name();
}

// Bit i of the mask stands for attachment i of the format: mask 5 sends attachments 0 and 2 and
// leaves the others as GL has them. The list of draw buffers is rebuilt from the whole format
// whatever the mask.
void OpenGLFramebuffer::update(unsigned mask, bool resolve)
{
	const Framebuffer& fb = self();
	const FrameFormat& format = fb.get_format();
	const std::vector<Framebuffer::Attachment>& attachments = fb.get_attachments();
	const GLuint name = (resolve ? resolve_id : id);
	const bool dsa = attaches_by_name();
	GLenum draw_buffers[FrameFormat::MAX_ATTACHMENTS];
	GLsizei n_draw = 0;

	for(unsigned i=0; i<format.size(); ++i)
	{
		const GLenum point = get_gl_attachment(format[i]);
		if(mask&(1U<<i))
		{
			const Framebuffer::Attachment& a = attachments[i];
			const Texture* tex = (resolve ? static_cast<const Texture*>(a.resolve) : a.tex);
			// Attaching name 0 detaches the point; GL would otherwise keep the texture set there
			// earlier.
			if(!tex)
			{
				if(dsa)
					glNamedFramebufferTexture(name, point, 0, 0);
				else
					glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
			}
			else
			{
				const GLenum target = tex->get_target();
				const GLuint tex_id = tex->get_id();
				// Plain and multisampled 2D textures have no layers, so their layer value is
				// ignored. For other targets a negative layer attaches the whole level as a
				// layered image.
				const bool whole = (target==GL_TEXTURE_2D || target==GL_TEXTURE_2D_MULTISAMPLE);
				if(dsa)
				{
					if(whole || a.layer<0)
						glNamedFramebufferTexture(name, point, tex_id, a.level);
					else
						glNamedFramebufferTextureLayer(name, point, tex_id, a.level, a.layer);
				}
				else if(whole)
					glFramebufferTexture2D(GL_FRAMEBUFFER, point, target, tex_id, a.level);
				else if(a.layer<0)
					glFramebufferTexture(GL_FRAMEBUFFER, point, tex_id, a.level);
				else if(target==GL_TEXTURE_2D_ARRAY)
					glFramebufferTextureLayer(GL_FRAMEBUFFER, point, tex_id, a.level, a.layer);
				else if(target==GL_TEXTURE_3D)
					glFramebufferTexture3D(GL_FRAMEBUFFER, point, target, tex_id, a.level, a.layer);
				else if(target==GL_TEXTURE_CUBE_MAP)
					glFramebufferTexture2D(GL_FRAMEBUFFER, point, get_gl_cube_face(static_cast<TextureCubeFace>(a.layer)), tex_id, a.level);
			}
		}
		// Depth and stencil points are not valid draw buffers. A format of two colours and depth
		// gives n_draw 2.
		const unsigned kind = get_attachment_kind(format[i]);
		if(kind!=DEPTH_KIND && kind!=STENCIL_KIND)
			draw_buffers[n_draw++] = point;
	}

	if(n_draw>1)
		static RequiredExtension mrt(GL_ARB_draw_buffers);
	// A format without colour has no point to read from, so GL_NONE is used instead of naming a
	// missing attachment.
	const GLenum first = (n_draw ? draw_buffers[0] : GL_NONE);
	if(dsa)
	{
		glNamedFramebufferDrawBuffers(name, n_draw, draw_buffers);
		glNamedFramebufferReadBuffer(name, first);
	}
	else
	{
		if(GL_ARB_draw_buffers)
			glDrawBuffers(n_draw, draw_buffers);
		else if(GL_QOR_buffer_control)
			glDrawBuffer(first);
		if(GL_QOR_buffer_control)
			glReadBuffer(first);
	}

	// The stored status describes the drawn framebuffer; a resolve pass leaves it alone.
	if(!resolve)
		status = (dsa ? glCheckNamedFramebufferStatus(name, GL_FRAMEBUFFER) : glCheckFramebufferStatus(GL_FRAMEBUFFER));
}

void OpenGLFramebuffer::update_attachments(unsigned mask)
{
	const bool dsa = attaches_by_name();
	if(!dsa)
		glBindFramebuffer(GL_FRAMEBUFFER, id);
	update(mask, false);

	bool any_resolve = false;
	for(const Framebuffer::Attachment& a: self().get_attachments())
		any_resolve = any_resolve || a.resolve;
	if(!any_resolve)
		return;
	// A format of unstated sample count may still take a resolving attachment.
	create_resolve();
	if(!dsa)
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_id);
	update(mask, true);
	if(!dsa)
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, id);
}

// Works from the stored status without asking GL. A new off-screen framebuffer that never got an
// attachment ends at the last throw, as "incomplete (0x8cd7)".
void OpenGLFramebuffer::check_status() const
{
	if(status==GL_FRAMEBUFFER_COMPLETE)
		return;
	if(status==GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT)
		throw framebuffer_incomplete("incomplete or unsupported attachment");
	if(status==GL_FRAMEBUFFER_UNSUPPORTED)
		throw framebuffer_incomplete("unsupported configuration");
	throw framebuffer_incomplete(format("incomplete (%#x)", status));
}

bool OpenGLFramebuffer::is_renderable(const FrameFormat& format)
{
	// Without both extensions the driver can't be asked, so the format is let through; a refusal
	// can still show up later as an incomplete status.
	if(!GL_ARB_internalformat_query || !GL_ARB_internalformat_query2)
		return true;
	const GLenum target = (format.get_samples()<2 ? GL_TEXTURE_2D : GL_TEXTURE_2D_MULTISAMPLE);
	for(FrameAttachment a: format)
	{
		GLint support = 0;
		glGetInternalformativ(target, get_gl_pixelformat(get_attachment_pixelformat(a)), GL_FRAMEBUFFER_RENDERABLE, 1, &support);
		// Support with caveats counts as no support, and so does the initial 0 if GL writes
		// nothing.
		if(support!=GL_FULL_SUPPORT)
			return false;
	}
	return true;
}

FrameFormat OpenGLFramebuffer::query_system_format()
{
	if(!GL_EXT_framebuffer_object)
		return (FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT);

	FrameFormat format;
	GLint saved = 0;
	glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &saved);
	// The queries read the bound draw framebuffer, so 0 is bound while they run and the saved one
	// is put back afterwards.
	if(saved)
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
	auto has_buffer = [](GLenum buffer) {
		GLint type = GL_NONE;
		glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, buffer, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
		return type!=GL_NONE;
	};
	if(has_buffer(GL_BACK) || has_buffer(GL_FRONT))
		format = (format, COLOR_ATTACHMENT);
	if(has_buffer(GL_DEPTH))
		format = (format, DEPTH_ATTACHMENT);
	if(has_buffer(GL_STENCIL))
		format = (format, STENCIL_ATTACHMENT);
	if(saved)
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, saved);
	return format;
}

void OpenGLFramebuffer::require_layered()
{
	// A static whose constructor throws stays uninitialized, so the check repeats on each call
	// until it passes and is skipped from then on.
	static RequiredExtension layered(GL_ARB_geometry_shader4);
}

} // namespace GL
} // namespace Qor
