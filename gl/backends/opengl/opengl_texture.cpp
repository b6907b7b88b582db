/*
 * Manages the GL name of a texture and sets its state in one of two ways: by name where direct
 * state access exists, else through a scratch binding on unit 0. The device records which texture
 * holds that binding, so repeated calls on one texture bind it once. A texture gets its name from
 * create, and is then bound if needed before parameters and swizzle are set.
 */
#include "gl/backends/opengl/opengl_texture.h"
#include "gl/backends/opengl/data_type_backend.h"
#include "gl/backends/opengl/pixel_format_backend.h"
#include "gl/device.h"
#include "gl/error.h"
#include "gl/graphics_api.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_multitexture.h"
#include "gl/extensions/arb_texture_swizzle.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/texture.h"

namespace Qor {
namespace GL {

namespace {

// Indexed by ComponentSwizzle, so the rows must keep the order of that enum. Each row says where
// red, green, blue and alpha are read from: the third turns a stored (0.5, 0.25) into (0.5, 0.5,
// 0.5, 0.25).
const GLint swizzle_table[][4] =
{
	{ GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA },
	{ GL_RED, GL_RED, GL_RED, GL_ONE },
	{ GL_RED, GL_RED, GL_RED, GL_GREEN },
	{ GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA },
	{ GL_RED, GL_GREEN, GL_BLUE, GL_ONE }
};

} // namespace

OpenGLTexture::OpenGLTexture(std::uint32_t t):
	target(t)
{
	static bool alignment_set = false;
	if(!alignment_set)
	{
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		alignment_set = true;
	}
}

// A device record that points at the other object is dropped, not handed over, so the next
// bind_scratch here binds anew. The other object keeps its target, which unbind_scratch still
// reads.
OpenGLTexture::OpenGLTexture(OpenGLTexture&& other):
	id(other.id),
	target(other.target),
	debug_name(std::move(other.debug_name))
{
	other.id = 0;
	// The scratch binding names the object, not the GL name: it moves along.
	if(id)
		other.release_scratch();
}

OpenGLTexture::~OpenGLTexture()
{
	// A destructor must not throw; without a device there is no binding to drop.
	try
	{
		delete_name();
	}
	catch(...)
	{ }
}

// glCreateTextures makes the object with its target at once; a name from glGenTextures becomes a
// texture only when first bound, so bind_scratch must follow.
void OpenGLTexture::create()
{
	if(id)
		throw invalid_operation("OpenGLTexture::create");
	GLuint name = 0;
	if(GL_ARB_direct_state_access)
		glCreateTextures(target, 1, &name);
	else
		glGenTextures(1, &name);
	id = name;
}

// Without direct state access this changes whatever texture is bound to target on the active unit,
// so bind_scratch has to come first.
void OpenGLTexture::set_parameter(std::uint32_t pname, int value) const
{
	if(GL_ARB_direct_state_access)
		glTextureParameteri(id, pname, value);
	else
		glTexParameteri(target, pname, value);
}

void OpenGLTexture::apply_swizzle() const
{
	const ComponentSwizzle swizzle = static_cast<const Texture*>(this)->get_swizzle();
	if(swizzle==NO_SWIZZLE)
		return;
	const GLint* values = swizzle_table[swizzle];
	// OpenGL ES has no GL_TEXTURE_SWIZZLE_RGBA, so the four components are set one by one.
	if(get_backend_api()==OPENGL_ES)
	{
		set_parameter(GL_TEXTURE_SWIZZLE_R, values[0]);
		set_parameter(GL_TEXTURE_SWIZZLE_G, values[1]);
		set_parameter(GL_TEXTURE_SWIZZLE_B, values[2]);
		set_parameter(GL_TEXTURE_SWIZZLE_A, values[3]);
	}
	else if(GL_ARB_direct_state_access)
		glTextureParameteriv(id, GL_TEXTURE_SWIZZLE_RGBA, values);
	else
		glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, values);
}

OpenGLTexture::UploadFormat OpenGLTexture::get_upload_format() const
{
	const PixelFormat stored = static_cast<const Texture*>(this)->get_storage_format();
	return { get_gl_components(get_components(stored)), get_gl_type(get_component_type(stored)) };
}

void OpenGLTexture::bind_scratch() const
{
	static RequiredExtension multitexture(GL_ARB_multitexture);
	OpenGLDevice& device = Device::get_current();
	const OpenGLTexture* bound = device.scratch_texture;
	if(bound==this)
		return;
	// Unit 0 is selected only when there is no scratch binding; while there is one, the unit is
	// taken to be still active, so code that selects another unit must call unbind_scratch first.
	// A binding on another target is cleared, which leaves one scratch target at a time.
	if(!bound)
		glActiveTexture(GL_TEXTURE0);
	else if(bound->target!=target)
		glBindTexture(bound->target, 0);
	glBindTexture(target, id);
	device.scratch_texture = const_cast<OpenGLTexture*>(this);
}

void OpenGLTexture::unbind_scratch()
{
	OpenGLDevice& device = Device::get_current();
	if(!device.scratch_texture)
		return;
	glBindTexture(device.scratch_texture->target, 0);
	device.scratch_texture = nullptr;
}

void OpenGLTexture::release_scratch() const
{
	if(Device::get_current().scratch_texture==this)
		unbind_scratch();
}

void OpenGLTexture::delete_name()
{
	// The device outlives its textures; a texture that never touched the GL has nothing to drop.
	if(!id)
		return;
	// Comes before the delete, so that the device does not keep a pointer to a texture whose name
	// is gone.
	release_scratch();
	GLuint name = id;
	glDeleteTextures(1, &name);
	id = 0;
}

// A tight row of 3 pixels of 3 bytes ends at byte 9, but with an alignment of 4 GL would look for
// the next row at byte 12.
void OpenGLTexture::set_unpack_alignment()
{
	// Each context starts with an alignment of 4, which would skip bytes between tight rows.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void OpenGLTexture::require_swizzle()
{
	static RequiredExtension swizzle(GL_ARB_texture_swizzle);
}

void OpenGLTexture::generate_mipmap()
{
	static RequiredExtension fbo(GL_EXT_framebuffer_object);
	if(GL_ARB_direct_state_access)
		glGenerateTextureMipmap(id);
	else
	{
		bind_scratch();
		glGenerateMipmap(target);
	}
}

} // namespace GL
} // namespace Qor
