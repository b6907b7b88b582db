/*
 * Holds the texture setup that does not depend on the kind: it pairs the format asked for with one
 * to store, counts mipmap levels, and decodes image files before handing them to the kind's own
 * image().
 */
#include "gl/texture.h"
#include "gl/backends/opengl/opengl_pipeline_state.h"
#include "gl/backends/opengl/pixel_format_backend.h"
#include "gl/detail/collection_image.h"
#include "graphics/image.h"

namespace Qor {
namespace GL {

Texture::~Texture()
{
	OpenGLPipelineState::forget_object(this);
}

Texture::Texture(std::uint32_t t):
	OpenGLTexture(t)
{ }

void Texture::set_format(PixelFormat fmt)
{
	const ComponentSwizzle swiz = get_required_swizzle(get_components(fmt));
	const PixelComponents stored = swizzle_components(get_components(fmt), swiz);
	const PixelFormat stored_fmt = make_pixelformat(stored, get_component_type(fmt), is_srgb(fmt));
	// Both checks come before the first assignment, so a throw leaves the three fields agreeing
	// with each other.
	require_pixelformat(stored_fmt);
	if(swiz!=NO_SWIZZLE)
		require_swizzle();
	format = fmt;
	storage_fmt = stored_fmt;
	swizzle = swiz;
}

unsigned Texture::count_levels(unsigned size)
{
	unsigned n = 0;
	// One round per significant bit: 5 goes to 2, 1 and 0, which gives 3.
	for(; size; size >>= 1)
		++n;
	return n;
}

void Texture::image(const std::string& file_name, unsigned n_levels)
{
	Graphics::Image img;
	img.load_file(file_name);
	Internal::check_texture_image(img, file_name);
	image(img, n_levels);
}

ComponentSwizzle get_required_swizzle(PixelComponents comp)
{
	switch(comp)
	{
	case BGR:
	case BGRA: return RGB_TO_BGR;
	case LUMINANCE: return R_TO_LUMINANCE;
	case LUMINANCE_ALPHA: return RG_TO_LUMINANCE_ALPHA;
	default: return NO_SWIZZLE;
	}
}

} // namespace GL
} // namespace Qor
