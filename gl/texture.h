#ifndef QOR_GL_TEXTURE_H
#define QOR_GL_TEXTURE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include "datafile/collection_object_loader.h"
#include "gl/backends/opengl/opengl_texture.h"
#include "gl/component_swizzle.h"
#include "gl/pixel_format.h"
#include "gl/resource.h"

namespace Qor {

namespace Graphics {
class Image;
}

namespace GL {

/**
Base of every texture kind: the format asked for and the format stored, the
swizzle that makes the two look alike to shaders, the level count and the
flags the loaders use.
*/
class Texture: public OpenGLTexture, public Resource
{
public:
	/// Loads a texture file whose "type" statement names the kind.
	class GenericLoader;

	/// The statements every texture kind understands.
	class Loader: public DataFile::CollectionObjectLoader<Texture>
	{
	protected:
		/// Levels for the image statements that follow; 0 for the full chain.
		unsigned levels = 0;

	public:
		explicit Loader(Texture& texture);
		Loader(Texture& texture, DataFile::Collection& collection);

	protected:
		/// Generates mipmaps of an unmanaged texture once the whole file has loaded.
		void finish() override;

	private:
		void init_texture_actions();
		bool defer(const std::string& name);
		void external_data(const std::string& name);
		void external_image(const std::string& name);
		void external_image_srgb(const std::string& name);
		void load_external_image(const std::string& name);
		void generate_mipmap(bool gen);
		void image_data(const std::string& data);
		void mipmap_levels(unsigned n);
		void raw_data(const std::string& data);
	};

protected:
	PixelFormat format = PixelFormat();
	PixelFormat storage_fmt = PixelFormat();
	ComponentSwizzle swizzle = NO_SWIZZLE;
	unsigned levels = 0;
	/// Images uploaded through the image operations get the sRGB variant of their format.
	bool use_srgb_format = false;
	/// Mipmaps are generated after a data-file or asynchronous load has filled level 0.
	bool auto_gen_mipmap = false;
	/// Levels a managed texture's image gets when it is read later; 0 for the full chain.
	unsigned deferred_levels = 0;

	explicit Texture(std::uint32_t target);
	Texture(Texture&& other) = default;

	/** Chooses the swizzle and the stored format for the visible format;
	unsupported_extension when the GL cannot store it.  Nothing changes on
	failure. */
	void set_format(PixelFormat fmt);

public:
	~Texture() override;

	/// Levels of a full mipmap chain: floor(log2(size))+1, 0 for 0.
	static unsigned count_levels(unsigned size);

	std::uint64_t get_data_size() const override { return 0; }

	/** Uploads one whole level from tightly packed pixels of the stored
	format; incompatible_data when size is less than the level needs. */
	virtual void image(unsigned level, const void* data, std::size_t size) = 0;
	/// Decodes an image file and passes it on.
	virtual void image(const std::string& file_name, unsigned levels);
	/// Storage from the image's size and format, and level 0 from its pixels.
	virtual void image(const Graphics::Image& img, unsigned levels) = 0;

	PixelFormat get_format() const { return format; }
	PixelFormat get_storage_format() const { return storage_fmt; }
	ComponentSwizzle get_swizzle() const { return swizzle; }
	unsigned get_n_levels() const { return levels; }
	bool get_use_srgb_format() const { return use_srgb_format; }
	void set_use_srgb_format(bool srgb) { use_srgb_format = srgb; }
	bool get_auto_generate_mipmap() const { return auto_gen_mipmap; }
	void set_auto_generate_mipmap(bool gen) { auto_gen_mipmap = gen; }
};

/// The swizzle a texture of the visible components is stored with.
ComponentSwizzle get_required_swizzle(PixelComponents comp);

} // namespace GL
} // namespace Qor

#endif
