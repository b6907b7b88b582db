/*
 * Keeps the record of which texture, level and layer each slot of a frame format draws into, and
 * hands changes to the GL layer in batches. A format has to be set first, since it creates the
 * slots that attaching and detaching work on. Both then mark the slot in a dirty mask and
 * recompute the common size, and refresh passes that mask on. The window system's framebuffer has
 * a format but no slots, so its size is set from outside.
 */
#include "gl/framebuffer.h"
#include <algorithm>
#include <stdexcept>
#include "gl/backends/opengl/opengl_pipeline_state.h"
#include "gl/error.h"
#include "gl/texture_2d.h"
#include "gl/texture_2d_multisample.h"
#include "gl/texture_3d.h"
#include "gl/texture_cube.h"

namespace Qor {
namespace GL {

Framebuffer::Framebuffer():
	OpenGLFramebuffer(false)
{ }

Framebuffer::~Framebuffer()
{
	// Runs while the object is still whole, before the base class destructor.
	OpenGLPipelineState::forget_object(this);
}

Framebuffer::Framebuffer(FrameAttachment a):
	Framebuffer(FrameFormat(a))
{ }

Framebuffer::Framebuffer(const FrameFormat& f):
	OpenGLFramebuffer(false)
{
	set_format(f);
}

Framebuffer::Framebuffer(SystemTag):
	OpenGLFramebuffer(true)
{ }

Framebuffer Framebuffer::system()
{
	Framebuffer fb{SystemTag()};
	// Assigned directly because set_format refuses a framebuffer without a GL name. The
	// attachments stay empty, which makes attach and detach throw here.
	fb.format = query_system_format();
	return fb;
}

void Framebuffer::resize_system(unsigned w, unsigned h)
{
	width = w;
	height = h;
}

void Framebuffer::set_format(const FrameFormat& f)
{
	// The window system's framebuffer has no GL name and takes no format.
	if(!format.empty() || !id)
		throw invalid_operation("Framebuffer::set_format");
	if(f.empty() || !is_renderable(f))
		throw std::invalid_argument("Framebuffer::set_format");
	// Stored only after both checks, so a rejected format leaves the framebuffer without one and
	// set_format can be called again.
	format = f;
	attachments.resize(f.size());
	if(f.get_samples()>1)
		create_resolve();
}

int Framebuffer::find(FrameAttachment a) const
{
	// The window system's framebuffer has a format but no slots, so an index from the format alone
	// would run past the empty vector.
	return attachments.empty() ? -1 : format.index(a);
}

void Framebuffer::attach_common(FrameAttachment a, Texture& tex, Texture2D* resolve, unsigned level, int layer, unsigned samples)
{
	if(attachments.empty())
		throw invalid_operation("Framebuffer::attach");
	const FrameAttachment typed = make_typed_attachment(a, tex.get_format());
	const unsigned fmt_samples = format.get_samples();
	// A format with 4 samples takes only textures of 4 samples. A single-sampled one takes only
	// the 0 that non-multisample textures pass, so even a multisample texture with one sample is
	// refused.
	if((fmt_samples>=2 && samples!=fmt_samples) || (fmt_samples==1 && samples!=0))
		throw incompatible_data("Framebuffer::attach");
	const auto i = std::find(format.begin(), format.begin()+format.size(), typed);
	if(i==format.begin()+format.size())
		throw incompatible_data("Framebuffer::attach");
	const unsigned n = i-format.begin();
	attachments[n] = Attachment{ &tex, resolve, level, layer };
	// The slot number is the bit number: slot 2 sets the value 4.
	dirty |= 1U<<n;
	update_size();
}

void Framebuffer::attach(FrameAttachment a, Texture2D& tex, unsigned level)
{
	attach_common(a, tex, nullptr, level, 0, 0);
}

void Framebuffer::attach(FrameAttachment a, Texture2DMultisample& tex, Texture2D* resolve)
{
	attach_common(a, tex, resolve, 0, 0, tex.get_samples());
}

void Framebuffer::attach(FrameAttachment a, Texture3D& tex, unsigned layer, unsigned level)
{
	attach_common(a, tex, nullptr, level, layer, 0);
}

void Framebuffer::attach(FrameAttachment a, TextureCube& tex, TextureCubeFace face, unsigned level)
{
	attach_common(a, tex, nullptr, level, face, 0);
}

void Framebuffer::attach_layered(FrameAttachment a, Texture3D& tex, unsigned level)
{
	require_layered();
	attach_common(a, tex, nullptr, level, -1, 0);
}

void Framebuffer::attach_layered(FrameAttachment a, TextureCube& tex, unsigned level)
{
	require_layered();
	attach_common(a, tex, nullptr, level, -1, 0);
}

void Framebuffer::detach(FrameAttachment a)
{
	if(attachments.empty())
		throw invalid_operation("Framebuffer::detach");
	const int i = format.index(a);
	if(i<0)
		return;
	attachments[i].tex = nullptr;
	dirty |= 1U<<i;
	update_size();
}

// Takes the smallest width, height and layer count over the attached textures: 1024x512 and
// 512x1024 give 512x512. With nothing attached the previous values stay.
void Framebuffer::update_size()
{
	bool first = true;
	for(const Attachment& a: attachments)
	{
		if(!a.tex)
			continue;
		// Keeps the shift below 32, as shifting a 32-bit value by its full width is undefined.
		const unsigned shift = a.level%32;
		unsigned w = 0;
		unsigned h = 0;
		unsigned l = 1;
		if(const Texture2D* t2 = dynamic_cast<const Texture2D*>(a.tex))
		{
			w = std::max(t2->get_width()>>shift, 1U);
			h = std::max(t2->get_height()>>shift, 1U);
		}
		else if(const Texture2DMultisample* ms = dynamic_cast<const Texture2DMultisample*>(a.tex))
		{
			w = ms->get_width();
			h = ms->get_height();
		}
		else if(const Texture3D* t3 = dynamic_cast<const Texture3D*>(a.tex))
		{
			w = std::max(t3->get_width()>>shift, 1U);
			h = std::max(t3->get_height()>>shift, 1U);
			if(a.layer<0)
				l = t3->get_depth();
		}
		else if(const TextureCube* tc = dynamic_cast<const TextureCube*>(a.tex))
		{
			// Each level halves the size, down to 1: a 256 cube gives 32 at level 3 and 1 at level
			// 9.
			w = h = std::max(tc->get_size()>>shift, 1U);
			if(a.layer<0)
				l = 6;
		}

		if(first)
		{
			// The first texture overwrites the old size; taking the minimum with it would keep the
			// size from ever growing.
			width = w;
			height = h;
			layers = l;
			first = false;
		}
		else
		{
			width = std::min(width, w);
			height = std::min(height, h);
			layers = std::min(layers, l);
		}
	}
}

Texture* Framebuffer::get_attachment(FrameAttachment a) const
{
	const int i = find(a);
	return i<0 ? nullptr : attachments[i].tex;
}

Texture* Framebuffer::get_attachment(unsigned index) const
{
	return index<attachments.size() ? attachments[index].tex : nullptr;
}

Texture2D* Framebuffer::get_resolve_attachment(FrameAttachment a) const
{
	const int i = find(a);
	return i<0 ? nullptr : attachments[i].resolve;
}

Texture2D* Framebuffer::get_resolve_attachment(unsigned index) const
{
	return index<attachments.size() ? attachments[index].resolve : nullptr;
}

void Framebuffer::refresh()
{
	update_attachments(dirty);
	// Cleared only after the update returns, so an exception there keeps the changes pending.
	dirty = 0;
}

void Framebuffer::check_completeness() const
{
	for(const Attachment& a: attachments)
	{
		if(!a.tex)
			throw framebuffer_incomplete("missing attachment");
		// Comparing with the first slot is enough to find any mixture. With no slots the loop body
		// never runs, so front() is not called on an empty vector.
		if((a.layer<0)!=(attachments.front().layer<0))
			throw framebuffer_incomplete("inconsistent layering");
	}
	check_status();
}

} // namespace GL
} // namespace Qor
