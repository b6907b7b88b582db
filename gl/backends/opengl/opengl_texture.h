#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_TEXTURE_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_TEXTURE_H

#include <cstdint>
#include <string>
#include "core/non_copyable.h"

namespace Qor {
namespace GL {

/**
The GL texture object of a texture.  Edits go through direct state access
where the driver has it, otherwise through the device's scratch binding on
texture unit 0.
*/
class OpenGLTexture: public NonCopyable
{
protected:
	/// GL components and type (GLenums) of pixel data in the stored format.
	struct UploadFormat
	{
		std::uint32_t components;
		std::uint32_t type;
	};

	/// The GL name; 0 while none exists.
	std::uint32_t id = 0;
	/// The GL texture target (a GLenum).
	std::uint32_t target;
	std::string debug_name;

	/// The first texture of the process sets the unpack alignment to 1; needs a current context.
	explicit OpenGLTexture(std::uint32_t target);
	/// Takes over the other's name.
	OpenGLTexture(OpenGLTexture&& other);
	~OpenGLTexture();

	/// Creates the GL name; invalid_operation "OpenGLTexture::create" when one exists.
	void create();
	/// A texture parameter; without direct state access the texture must be scratch-bound.
	void set_parameter(std::uint32_t pname, int value) const;
	/// Sends the texture's swizzle; without direct state access the texture must be scratch-bound.
	void apply_swizzle() const;
	UploadFormat get_upload_format() const;
	/// Makes this texture the one bound for editing, unless it is already.
	void bind_scratch() const;
	/// Drops the scratch binding when this texture holds it.
	void release_scratch() const;
	/// Deletes the GL name, dropping the scratch binding first.
	void delete_name();

	/// Uploads read tightly packed rows.
	static void set_unpack_alignment();

	/// unsupported_extension without GL_ARB_texture_swizzle.
	static void require_swizzle();

public:
	/// Unbinds the scratch-bound texture of the current device, if any.
	static void unbind_scratch();

	/// Fills the levels above 0 from level 0; needs GL_EXT_framebuffer_object.
	void generate_mipmap();

	std::uint32_t get_id() const { return id; }
	std::uint32_t get_target() const { return target; }
	void set_debug_name(const std::string& name) { debug_name = name; }
	const std::string& get_debug_name() const { return debug_name; }
};

} // namespace GL
} // namespace Qor

#endif
