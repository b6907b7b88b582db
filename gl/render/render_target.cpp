/*
 * Builds a framebuffer together with the textures it draws into, kept in an order set by the
 * constructor that both lookups rely on to find an attachment's single-sample texture.
 */
#include "gl/render/render_target.h"
#include <stdexcept>
#include "core/exceptions.h"
#include "gl/texture_2d.h"
#include "gl/texture_2d_multisample.h"

namespace Qor {
namespace GL {

RenderTarget::RenderTarget(unsigned w, unsigned h, const FrameFormat& format):
	width(w),
	height(h),
	framebuffer(format)
{
	unsigned samples = format.get_samples();
	textures.reserve(format.size()*(samples>1 ? 2 : 1));
	for(FrameAttachment a: format)
	{
		PixelFormat pf = get_attachment_pixelformat(a);
		auto resolve = std::make_unique<Texture2D>();
		resolve->storage(pf, width, height, 1);
		if(samples>1)
		{
			auto multisample = std::make_unique<Texture2DMultisample>();
			multisample->storage(pf, width, height, samples);
			framebuffer.attach(a, *multisample, resolve.get());
			// Goes in ahead of its resolve texture, because get_target_texture expects each pair
			// in that order.
			textures.push_back(std::move(multisample));
		}
		else
			framebuffer.attach(a, *resolve, 0);
		textures.push_back(std::move(resolve));
	}
}

// The framebuffer, declared last, goes before the textures it refers to.
RenderTarget::~RenderTarget() = default;

const Texture2D& RenderTarget::get_target_texture(unsigned index) const
{
	const FrameFormat& format = framebuffer.get_format();
	if(index>=format.size())
		throw std::out_of_range("RenderTarget::get_target_texture");
	// With 4 samples and two attachments the list holds four textures, and index 1 gives 2*1+1 =
	// 3, the second resolve texture.
	unsigned i = (format.get_samples()>1 ? 2*index+1 : index);
	// The cast holds because the index above picks only entries created as Texture2D.
	return static_cast<const Texture2D&>(*textures[i]);
}

const Texture2D& RenderTarget::get_target_texture(FrameAttachment attachment) const
{
	int index = framebuffer.get_format().index(attachment);
	if(index<0)
		throw key_error(attachment);
	return get_target_texture(static_cast<unsigned>(index));
}

} // namespace GL
} // namespace Qor
