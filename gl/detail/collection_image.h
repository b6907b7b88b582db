#ifndef QOR_GL_DETAIL_COLLECTION_IMAGE_H
#define QOR_GL_DETAIL_COLLECTION_IMAGE_H

#include <memory>
#include <string>
#include "core/io/exceptions.h"
#include "core/io/seekable.h"
#include "datafile/collection.h"
#include "graphics/image.h"

namespace Qor {
namespace GL {
namespace Internal {

/// Decodes a named image file of the collection; IO::file_not_found when no source has it.
inline void load_collection_image(DataFile::Collection& collection, const std::string& name, Graphics::Image& img)
{
	std::unique_ptr<IO::Seekable> stream = collection.open_raw(name);
	if(!stream)
		throw IO::file_not_found(name);
	img.load_io(*stream);
}

} // namespace Internal
} // namespace GL
} // namespace Qor

#endif
