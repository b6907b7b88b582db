#ifndef QOR_GL_TEXTURE_2D_ARRAY_H
#define QOR_GL_TEXTURE_2D_ARRAY_H

#include "gl/backends/opengl/opengl_texture_2d_array.h"

namespace Qor {
namespace GL {

/**
An array of 2D layers of one size.  The depth of the 3D texture is the
layer count, the same at every level.
*/
class Texture2DArray: public OpenGLTexture2DArray
{
public:
	/// The 3D statements, and "external_image" with a layer number.
	class Loader: public DataFile::DerivedObjectLoader<Texture2DArray, Texture3D::Loader>
	{
	public:
		explicit Loader(Texture2DArray& texture);
		Loader(Texture2DArray& texture, DataFile::Collection& collection);

	private:
		void init_array_actions();
		void external_image(unsigned layer, const std::string& name);
	};

	/// unsupported_extension without GL_EXT_texture_array.
	Texture2DArray() = default;

	/** Replaces one layer of one level.  std::out_of_range for a level or
	layer outside the texture; invalid_operation without storage. */
	void layer_image(unsigned level, unsigned layer, const void* data);
	/** One layer from an image of the texture's size, components and
	component type (sRGB is not compared); incompatible_data otherwise. */
	void layer_image(unsigned level, unsigned layer, const Graphics::Image& img);
};

} // namespace GL
} // namespace Qor

#endif
