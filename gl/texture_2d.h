#ifndef QOR_GL_TEXTURE_2D_H
#define QOR_GL_TEXTURE_2D_H

#include <memory>
#include "datafile/derived_object_loader.h"
#include "gl/backends/opengl/opengl_texture_2d.h"

namespace Qor {

namespace GL {

/**
A two-dimensional texture with a chain of mipmap levels.  It is filled from
code, from images and from data files, and a resource manager can load it in
steps through a pixel-unpack buffer.
*/
class Texture2D: public OpenGLTexture2D
{
public:
	/// Width and height of one level.
	struct LevelSize
	{
		unsigned width;
		unsigned height;
	};

	/// Reads a raw-data blob or an image, partly off the GL thread, into level 0.
	class AsyncLoader;

	/// The statements of a 2D texture file.
	class Loader: public DataFile::DerivedObjectLoader<Texture2D, Texture::Loader>
	{
	public:
		explicit Loader(Texture2D& texture);
		Loader(Texture2D& texture, DataFile::Collection& collection);

	private:
		void init_2d_actions();
		void storage(PixelFormat fmt, unsigned w, unsigned h);
		void storage_levels(PixelFormat fmt, unsigned w, unsigned h, unsigned n_levels);
	};

private:
	unsigned width = 0;
	unsigned height = 0;

public:
	Texture2D() = default;
	Texture2D(Texture2D&& other) = default;
	~Texture2D();

	/** Fixes format, size and level count (0 for the full chain) on the first
	call and allocates the GL storage.  std::invalid_argument for a zero size;
	incompatible_data when a later call differs.  An identical repeat keeps the
	storage and its contents. */
	void storage(PixelFormat fmt, unsigned width, unsigned height, unsigned levels);

	/** Uploads a region of one level from tightly packed pixels of the stored
	format.  invalid_operation without storage; std::out_of_range for a level
	or region outside the texture (the region is tested against level 0). */
	void sub_image(unsigned level, unsigned x, unsigned y, unsigned width, unsigned height, const void* data);

	using Texture::image;
	void image(unsigned level, const void* data, std::size_t size) override;
	void image(const Graphics::Image& img, unsigned levels) override;

	std::unique_ptr<Resource::AsyncLoader> load(IO::Seekable& io, Resources* resources) override;

	unsigned get_width() const { return width; }
	unsigned get_height() const { return height; }
	/// The size of a level; a side that reaches 0 stays 1 until both do.
	LevelSize get_level_size(unsigned level) const;

private:
	/** The storage tests: true when they defined the storage now, false for
	an accepted repeat. */
	bool define_storage(PixelFormat fmt, unsigned width, unsigned height, unsigned levels);
};

} // namespace GL
} // namespace Qor

#endif
