/*
 * Ties each type keyword to the texture class it creates, in one table shared by the loaders.
 */
#include "gl/texture_generic_loader.h"
#include "datafile/collection_item_type.h"
#include "gl/texture_1d.h"
#include "gl/texture_2d.h"
#include "gl/texture_2d_array.h"
#include "gl/texture_3d.h"
#include "gl/texture_cube.h"

namespace Qor {
namespace GL {

Texture::GenericLoader::GenericLoader(DataFile::Collection* c):
	DynamicObjectLoader<Texture>(c)
{ }

const Texture::GenericLoader::TypeRegistry& Texture::GenericLoader::get_texture_types()
{
	struct Registry: TypeRegistry
	{
		Registry()
		{
			add_type<Texture1D>("1d");
			add_type<Texture2D>("2d");
			add_type<Texture3D>("3d");
			add_type<Texture2DArray>("2d_array");
			add_type<TextureCube>("cube");
		}
	};
	// Built on the first call, which C++ makes thread-safe, and then reused, so the returned
	// reference outlives any loader.
	static const Registry registry;
	return registry;
}

} // namespace GL
} // namespace Qor
