#ifndef QOR_GL_TEXTURE_CUBE_H
#define QOR_GL_TEXTURE_CUBE_H

#include "datafile/derived_object_loader.h"
#include "gl/backends/opengl/opengl_texture_cube.h"

namespace Qor {
namespace GL {

/// Six square faces of one size, each with its own chain of mipmap levels.
class TextureCube: public OpenGLTextureCube
{
public:
	/// The common statements, per-face images and data, and storage.
	class Loader: public DataFile::DerivedObjectLoader<TextureCube, Texture::Loader>
	{
	public:
		explicit Loader(TextureCube& texture);
		Loader(TextureCube& texture, DataFile::Collection& collection);

	private:
		void init_cube_actions();
		void external_image(TextureCubeFace face, const std::string& name);
		void image_data(TextureCubeFace face, const std::string& data);
		void raw_data(TextureCubeFace face, const std::string& data);
		void storage(PixelFormat fmt, unsigned size);
		void storage_levels(PixelFormat fmt, unsigned size, unsigned n_levels);
	};

private:
	unsigned size = 0;

public:
	/// unsupported_extension without GL_ARB_texture_cube_map.
	TextureCube() = default;
	~TextureCube();

	/** Fixes format, size and level count (0 for the full chain) once and
	allocates the GL storage; a repeat with the same values does nothing,
	other values raise incompatible_data.  std::invalid_argument for size 0. */
	void storage(PixelFormat fmt, unsigned size, unsigned levels);

	/** Replaces a rectangle of one face of one level.  invalid_operation
	without storage; std::out_of_range outside the levels or the level-0 face. */
	void sub_image(TextureCubeFace face, unsigned level, unsigned x, unsigned y, unsigned width, unsigned height, const void* data);

	/// One whole face of one level; incompatible_data when size is short.
	void image(TextureCubeFace face, unsigned level, const void* data, std::size_t size);
	/** Storage (when the cube has none) and level 0 of one face from a square
	image; incompatible_data otherwise. */
	void image(TextureCubeFace face, const Graphics::Image& img);

	using Texture::image;
	/// The six faces of one level, one after another; incompatible_data when size is short.
	void image(unsigned level, const void* data, std::size_t size) override;
	/** Storage (when the cube has none) and level 0 from one image of six
	faces stacked from POSITIVE_X at the bottom; incompatible_data
	"TextureCube::image" unless it is six squares of the cube's size and
	components and component type. */
	void image(const Graphics::Image& img, unsigned levels) override;

	std::unique_ptr<Resource::AsyncLoader> load(IO::Seekable&, Resources*) override { return nullptr; }
	std::uint64_t get_data_size() const override;
	void unload() override { }

	unsigned get_size() const { return size; }
	unsigned get_level_size(unsigned level) const { return level<32 ? size>>level : 0; }
	/// The direction through the centre of texel (u, v) of a level-0 face, not normalised.
	LinAl::Vector3 get_texel_direction(TextureCubeFace face, unsigned u, unsigned v) const;

private:
	std::size_t get_face_bytes(unsigned level) const;
};

} // namespace GL
} // namespace Qor

#endif
