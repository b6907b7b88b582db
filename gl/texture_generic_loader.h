#ifndef QOR_GL_TEXTURE_GENERIC_LOADER_H
#define QOR_GL_TEXTURE_GENERIC_LOADER_H

#include "datafile/dynamic_object_loader.h"
#include "gl/texture.h"

namespace Qor {
namespace GL {

/**
Reads a texture file that names its kind in a first "type" statement ("1d",
"2d", "3d", "2d_array" or "cube"); the kind's loader takes every later
statement.  store_object then hands the texture to a collection.
*/
class Texture::GenericLoader: public DataFile::DynamicObjectLoader<Texture>
{
public:
	/// Without a collection, "type" raises DataFile::no_collection.
	explicit GenericLoader(DataFile::Collection* collection);
	explicit GenericLoader(DataFile::Collection& collection): GenericLoader(&collection) { }

	/// The texture kinds by keyword, made at first use.
	static const TypeRegistry& get_texture_types();

protected:
	const TypeRegistry& get_type_registry() const override { return get_texture_types(); }
};

} // namespace GL
} // namespace Qor

#endif
