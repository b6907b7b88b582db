#ifndef QOR_GL_TEXTURE_2D_MULTISAMPLE_H
#define QOR_GL_TEXTURE_2D_MULTISAMPLE_H

#include "gl/backends/opengl/opengl_texture_2d_multisample.h"

namespace Qor {
namespace GL {

/**
A 2D texture of one level with several samples per texel: a render target
only.  Texels cannot be uploaded.
*/
class Texture2DMultisample: public OpenGLTexture2DMultisample
{
private:
	unsigned width = 0;
	unsigned height = 0;
	unsigned samples = 0;

public:
	/// unsupported_extension without GL_ARB_texture_multisample.
	Texture2DMultisample() = default;
	~Texture2DMultisample();

	/** Fixes format, size and sample count once and allocates the GL storage;
	a repeat with the same values does nothing, other values raise
	incompatible_data.  std::invalid_argument for a zero size and for a sample
	count of 0 or above the current device's maximum. */
	void storage(PixelFormat fmt, unsigned width, unsigned height, unsigned samples);

	using Texture::image;
	/// invalid_operation "Texture2DMultisample::image".
	void image(unsigned level, const void* data, std::size_t size) override;
	/// invalid_operation "Texture2DMultisample::image".
	void image(const Graphics::Image& img, unsigned levels) override;

	std::unique_ptr<Resource::AsyncLoader> load(IO::Seekable&, Resources*) override { return nullptr; }
	std::uint64_t get_data_size() const override;
	void unload() override { }

	unsigned get_width() const { return width; }
	unsigned get_height() const { return height; }
	unsigned get_samples() const { return samples; }
};

} // namespace GL
} // namespace Qor

#endif
