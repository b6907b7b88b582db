/*
 * Maps frame attachments to GL attachment points and buffer bits by their kind alone.
 */
#include "gl/backends/opengl/frame_format_backend.h"
#include "gl/backends/opengl/gl_api.h"

namespace Qor {
namespace GL {

unsigned get_gl_attachment(FrameAttachment a)
{
	const unsigned kind = get_attachment_kind(a);
	if(kind==DEPTH_KIND)
		return GL_DEPTH_ATTACHMENT;
	if(kind==STENCIL_KIND)
		return GL_STENCIL_ATTACHMENT;
	// Any other kind serves as the colour index: kind 2 gives GL_COLOR_ATTACHMENT0+2.
	return GL_COLOR_ATTACHMENT0+kind;
}

unsigned get_gl_buffer_bits(const FrameFormat& format)
{
	// Several colour attachments share the single colour bit.
	unsigned bits = 0;
	for(FrameAttachment a: format)
	{
		const unsigned kind = get_attachment_kind(a);
		if(kind==DEPTH_KIND)
			bits |= GL_DEPTH_BUFFER_BIT;
		else if(kind==STENCIL_KIND)
			bits |= GL_STENCIL_BUFFER_BIT;
		else
			bits |= GL_COLOR_BUFFER_BIT;
	}
	return bits;
}

} // namespace GL
} // namespace Qor
