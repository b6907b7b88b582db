#ifndef QOR_GL_TEXTURE_1D_H
#define QOR_GL_TEXTURE_1D_H

#include "datafile/derived_object_loader.h"
#include "gl/backends/opengl/opengl_texture_1d.h"

namespace Qor {
namespace GL {

/// A row of texels with a chain of mipmap levels.
class Texture1D: public OpenGLTexture1D
{
public:
	/// The statements of a 1D texture file.
	class Loader: public DataFile::DerivedObjectLoader<Texture1D, Texture::Loader>
	{
	public:
		explicit Loader(Texture1D& texture);
		Loader(Texture1D& texture, DataFile::Collection& collection);

	private:
		void init_1d_actions();
		void storage(PixelFormat fmt, unsigned w);
		void storage_levels(PixelFormat fmt, unsigned w, unsigned n_levels);
	};

private:
	unsigned width = 0;

public:
	/// unsupported_extension without GL_QOR_texture1D.
	Texture1D() = default;
	~Texture1D();

	/** Fixes format, width and level count (0 for the full chain) once and
	allocates the GL storage; a repeat with the same values does nothing,
	other values raise incompatible_data.  std::invalid_argument for width 0. */
	void storage(PixelFormat fmt, unsigned width, unsigned levels);

	/** Replaces texels x to x+width-1 of one level.  invalid_operation without
	storage; std::out_of_range outside the level-0 width or the levels. */
	void sub_image(unsigned level, unsigned x, unsigned width, const void* data);

	using Texture::image;
	void image(unsigned level, const void* data, std::size_t size) override;
	/// incompatible_data "Texture1D::image" for an image of more or fewer than one row.
	void image(const Graphics::Image& img, unsigned levels) override;

	std::unique_ptr<Resource::AsyncLoader> load(IO::Seekable&, Resources*) override { return nullptr; }
	std::uint64_t get_data_size() const override;
	void unload() override { }

	unsigned get_width() const { return width; }
	unsigned get_level_size(unsigned level) const { return level<32 ? width>>level : 0; }
};

} // namespace GL
} // namespace Qor

#endif
