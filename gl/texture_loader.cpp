/*
 * Handles the statements common to texture kinds and decides whether pixels are read now or later.
 * If the texture has a resource manager, external statements only record where the data lies;
 * otherwise they load it and upload level 0 at once. Inline data detaches the manager first.
 */
#include <memory>
#include "core/io/exceptions.h"
#include "core/io/memory.h"
#include "datafile/collection.h"
#include "datafile/raw_data.h"
#include "gl/detail/collection_image.h"
#include "gl/texture.h"
#include "graphics/image.h"

namespace Qor {
namespace GL {

Texture::Loader::Loader(Texture& t):
	CollectionObjectLoader<Texture>(t, nullptr)
{
	init_texture_actions();
}

Texture::Loader::Loader(Texture& t, DataFile::Collection& c):
	CollectionObjectLoader<Texture>(t, c)
{
	init_texture_actions();
}

void Texture::Loader::init_texture_actions()
{
	add("external_data", &Loader::external_data);
	add("external_image", &Loader::external_image);
	add("external_image_srgb", &Loader::external_image_srgb);
	add("generate_mipmap", &Loader::generate_mipmap);
	add("image_data", &Loader::image_data);
	add("mipmap_levels", &Loader::mipmap_levels);
	add("raw_data", &Loader::raw_data);
}

void Texture::Loader::finish()
{
	// With a manager the pixels may not have been read yet, so no mipmaps are made here. Inline
	// data has cleared the manager by now and does get them.
	if(!obj.get_manager() && obj.auto_gen_mipmap)
		obj.generate_mipmap();
}

// True means the location was handed to the manager and the caller must not load anything itself.
bool Texture::Loader::defer(const std::string& name)
{
	ResourceManager* manager = obj.get_manager();
	if(!manager)
		return false;
	manager->set_resource_location(obj, get_collection(), name);
	return true;
}

void Texture::Loader::external_data(const std::string& name)
{
	if(defer(name))
		return;
	DataFile::RawData blob;
	blob.open_file(get_collection(), name);
	blob.load();
	obj.image(0, blob.get_data(), blob.get_size());
}

void Texture::Loader::external_image(const std::string& name)
{
	// Set before loading, because the 3D and cube textures choose their pixel format from this
	// flag when they take the image.
	obj.use_srgb_format = false;
	load_external_image(name);
}

void Texture::Loader::external_image_srgb(const std::string& name)
{
	obj.use_srgb_format = true;
	load_external_image(name);
}

void Texture::Loader::load_external_image(const std::string& name)
{
	// The image read later gets the levels this file asked for, as one read now would.
	if(obj.get_manager())
		obj.deferred_levels = levels;
	if(defer(name))
		return;
	Graphics::Image img;
	Internal::load_collection_image(get_collection(), name, img);
	obj.image(img, levels);
}

void Texture::Loader::generate_mipmap(bool gen)
{
	// Only noted here; finish acts on it, so its place among the statements does not matter.
	obj.auto_gen_mipmap = gen;
}

void Texture::Loader::image_data(const std::string& data)
{
	// Inline data cannot be read again later.
	obj.set_manager(nullptr);
	IO::Memory stream(data.data(), data.size());
	Graphics::Image img;
	img.load_io(stream);
	Internal::check_texture_image(img);
	obj.image(img, levels);
}

void Texture::Loader::mipmap_levels(unsigned n)
{
	// Image statements read this when they run, so it must come before the image it is meant for.
	levels = n;
}

void Texture::Loader::raw_data(const std::string& data)
{
	// Detached for the same reason as in image_data, and before the upload.
	obj.set_manager(nullptr);
	obj.image(0, data.data(), data.size());
}

} // namespace GL
} // namespace Qor
