#ifndef QOR_GL_DETAIL_COLLECTION_IMAGE_H
#define QOR_GL_DETAIL_COLLECTION_IMAGE_H

#include <cstdint>
#include <memory>
#include <string>
#include "core/format.h"
#include "core/io/exceptions.h"
#include "core/io/seekable.h"
#include "datafile/collection.h"
#include "datafile/exceptions.h"
#include "gl/device.h"
#include "gl/error.h"
#include "graphics/image.h"
#include "graphics/image_loader.h"

namespace Qor {
namespace GL {
namespace Internal {

/// Runs f; an error in the image file becomes a data_error naming it, so that the data file
/// referring to it adds its line.
template<typename F>
void in_image_file(const std::string& name, F f)
{
	try
	{
		f();
	}
	catch(const DataFile::data_error&)
	{
		throw;
	}
	catch(const std::exception& e)
	{
		throw DataFile::data_error(name, 0, e);
	}
}

/** Refuses an image no texture can hold: palette indexes, whose palette the loaders do not keep.
The error is the loaders' own refusal, unsupported_image_format, naming the file when given. */
inline void check_texture_image(const Graphics::Image& img, const std::string& file_name = std::string())
{
	if(img.get_format()!=Graphics::COLOR_INDEX)
		return;
	const char* why = "palette image; a texture needs the colours, not palette indexes";
	throw Graphics::unsupported_image_format(file_name.empty() ? std::string(why) : format("%s: %s", file_name, why));
}

/** Decodes an image for a texture.  A width or height beyond the current device's texture size
limit is incompatible_data naming the file, raised before any pixel is allocated, as is a
palette image. */
inline void load_texture_image(IO::Seekable& stream, const std::string& name, Graphics::Image& img)
{
	std::unique_ptr<Graphics::ImageLoader> loader;
	in_image_file(name, [&]{
		loader = Graphics::ImageLoader::open_io(stream);
		img.load_headers(*loader);
		check_texture_image(img);
	});
	std::uint32_t max_size = Device::get_current().get_info().limits.max_texture_size;
	if(img.get_width()>max_size || img.get_height()>max_size)
		throw incompatible_data(format("%s: image of %dx%d exceeds the maximum texture size %d",
			name, img.get_width(), img.get_height(), max_size));
	in_image_file(name, [&]{ img.load(*loader); });
}

/// Decodes a named image file of the collection; IO::file_not_found when no source has it.
inline void load_collection_image(DataFile::Collection& collection, const std::string& name, Graphics::Image& img)
{
	std::unique_ptr<IO::Seekable> stream = collection.open_raw(name);
	if(!stream)
		throw IO::file_not_found(name);
	load_texture_image(*stream, name, img);
}

} // namespace Internal
} // namespace GL
} // namespace Qor

#endif
