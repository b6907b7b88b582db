#ifndef QOR_GL_TEXTURE_3D_H
#define QOR_GL_TEXTURE_3D_H

#include "datafile/derived_object_loader.h"
#include "gl/backends/opengl/opengl_texture_3d.h"

namespace Qor {
namespace GL {

/**
A volume of texels with a chain of mipmap levels that halve all three
dimensions.  The 2D array texture builds on it with layers in place of depth.
*/
class Texture3D: public OpenGLTexture3D
{
public:
	struct LevelSize
	{
		unsigned width;
		unsigned height;
		unsigned depth;
	};

	/// The statements of a 3D texture file.
	class Loader: public DataFile::DerivedObjectLoader<Texture3D, Texture::Loader>
	{
	public:
		explicit Loader(Texture3D& texture);
		Loader(Texture3D& texture, DataFile::Collection& collection);

	private:
		void init_3d_actions();
		void storage(PixelFormat fmt, unsigned w, unsigned h, unsigned d);
		void storage_levels(PixelFormat fmt, unsigned w, unsigned h, unsigned d, unsigned n_levels);
	};

protected:
	unsigned width = 0;
	unsigned height = 0;
	unsigned depth = 0;

	/// For the 2D array: the texture with another target.
	explicit Texture3D(std::uint32_t target);

public:
	/// unsupported_extension without GL_EXT_texture3D.
	Texture3D() = default;
	~Texture3D();

	/** Fixes format, size and level count (0 for the full chain) once and
	allocates the GL storage; a repeat with the same values does nothing,
	other values raise incompatible_data.  std::invalid_argument for a
	dimension of 0. */
	void storage(PixelFormat fmt, unsigned width, unsigned height, unsigned depth, unsigned levels);

	/** Replaces a box of one level.  invalid_operation without storage;
	std::out_of_range for a level or box outside the texture (tested against
	level 0). */
	void sub_image(unsigned level, unsigned x, unsigned y, unsigned z, unsigned width, unsigned height, unsigned depth, const void* data);

	using Texture::image;
	/// A whole level; incompatible_data when size is less than the level needs.
	void image(unsigned level, const void* data, std::size_t size) override;
	/** Storage and level 0 from a vertical strip of square slices (bottom
	slice first); incompatible_data "Texture3D::load_image" unless the height
	is a whole multiple of a non-zero width. */
	void image(const Graphics::Image& img, unsigned levels) override;

	std::unique_ptr<Resource::AsyncLoader> load(IO::Seekable&, Resources*) override { return nullptr; }
	std::uint64_t get_data_size() const override;
	void unload() override { }

	unsigned get_width() const { return width; }
	unsigned get_height() const { return height; }
	unsigned get_depth() const { return depth; }
	/// A dimension that reaches 0 stays 1 until all do; a 2D array keeps its layers.
	LevelSize get_level_size(unsigned level) const;
};

} // namespace GL
} // namespace Qor

#endif
