/*
 * Creates, fills and reads back the storage of a 2D texture, and uploads regions through mapped
 * buffers. allocate has to come before sub_image and get_image, as it creates the name and the
 * levels they work on. An AsyncTransfer maps a buffer for the caller to write; being destroyed or
 * assigned over makes it unmap the buffer and run sub_image from it. It keeps a plain pointer to
 * the texture, which must stay alive at the same address until then.
 */
#include "gl/backends/opengl/opengl_texture_2d.h"
#include <vector>
#include "gl/backends/opengl/pixel_format_backend.h"
#include "gl/buffer.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_get_texture_sub_image.h"
#include "gl/extensions/arb_texture_storage.h"
#include "gl/extensions/arb_vertex_buffer_object.h"
#include "gl/texture_2d.h"

namespace Qor {
namespace GL {

OpenGLTexture2D::OpenGLTexture2D():
	Texture(GL_TEXTURE_2D)
{ }

const Texture2D& OpenGLTexture2D::self() const
{
	return static_cast<const Texture2D&>(*this);
}

void OpenGLTexture2D::allocate()
{
	if(!id)
		create();
	const Texture2D& tex = self();
	const GLenum fmt = get_gl_pixelformat(storage_fmt);
	if(GL_ARB_texture_storage)
	{
		if(GL_ARB_direct_state_access)
			glTextureStorage2D(id, levels, fmt, tex.get_width(), tex.get_height());
		else
		{
			bind_scratch();
			glTexStorage2D(target, levels, fmt, tex.get_width(), tex.get_height());
		}
	}
	else
	{
		bind_scratch();
		glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels-1);
		const UploadFormat up = get_upload_format();
		for(unsigned i=0; i<levels; ++i)
		{
			const Texture2D::LevelSize size = tex.get_level_size(i);
			// Null leaves the texels undefined, but it has that meaning only while no pixel-unpack
			// buffer is bound.
			glTexImage2D(target, i, fmt, size.width, size.height, 0, up.components, up.type, nullptr);
		}
	}
	apply_swizzle();
}

void OpenGLTexture2D::sub_image(unsigned level, unsigned x, unsigned y, unsigned w, unsigned h, const void* data)
{
	const UploadFormat up = get_upload_format();
	set_unpack_alignment();
	if(GL_ARB_direct_state_access)
		glTextureSubImage2D(id, level, x, y, w, h, up.components, up.type, data);
	else
	{
		bind_scratch();
		glTexSubImage2D(target, level, x, y, w, h, up.components, up.type, data);
	}
}

void OpenGLTexture2D::get_image(unsigned level, unsigned x, unsigned y, unsigned w, unsigned h,
	const std::function<void(const void*)>& callback) const
{
	const std::size_t size = std::size_t(w)*h*get_pixel_size(storage_fmt);
	std::vector<char> buffer(size);
	const UploadFormat up = get_upload_format();
	// Rows of the buffer are tightly packed; the default pack alignment of 4 would overrun it.
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	const Texture2D::LevelSize whole = self().get_level_size(level);
	if(x==0 && y==0 && w==whole.width && h==whole.height)
	{
		if(GL_ARB_direct_state_access)
			glGetTextureImage(id, level, up.components, up.type, size, buffer.data());
		else
		{
			bind_scratch();
			glGetTexImage(target, level, up.components, up.type, buffer.data());
		}
	}
	else
	{
		static RequiredExtension sub_image_ext(GL_ARB_get_texture_sub_image);
		glGetTextureSubImage(id, level, x, y, 0, w, h, 1, up.components, up.type, size, buffer.data());
	}
	// The pixels live in a local vector, so the callback must copy what it wants to keep.
	callback(buffer.data());
}

std::uint64_t OpenGLTexture2D::get_data_size() const
{
	if(!id)
		return 0;
	const Texture2D& tex = self();
	const std::uint64_t base = std::uint64_t(tex.get_width())*tex.get_height()*get_pixel_size(format);
	std::uint64_t total = 0;
	// Halving both sides quarters the bytes: a base of 1024 over 3 levels adds 1024, 256 and 64,
	// giving 1344.
	for(unsigned i=0; i<levels; ++i)
		total += base>>(2*i);
	return total;
}

void OpenGLTexture2D::unload()
{
	delete_name();
}


OpenGLTexture2D::AsyncTransfer::AsyncTransfer() = default;

// The maximum can use data_size because that member is declared, and so initialized, before
// buffer_size. If the region takes 1024 bytes, a capacity of 0 gives a buffer of 1024 and one of
// 1500 gives 1500.
OpenGLTexture2D::AsyncTransfer::AsyncTransfer(OpenGLTexture2D& t, unsigned l, unsigned x_, unsigned y_,
	unsigned w, unsigned h, std::uint64_t capacity):
	texture(&t),
	level(l),
	x(x_),
	y(y_),
	width(w),
	height(h),
	data_size(std::uint64_t(w)*h*get_pixel_size(t.storage_fmt)),
	buffer_size(std::max(capacity, data_size))
{
	allocate();
}

OpenGLTexture2D::AsyncTransfer::AsyncTransfer(AsyncTransfer&& other) noexcept:
	pixel_buffer(std::move(other.pixel_buffer)),
	texture(other.texture),
	level(other.level),
	x(other.x),
	y(other.y),
	width(other.width),
	height(other.height),
	data_size(other.data_size),
	buffer_size(other.buffer_size),
	address(other.address)
{
	// A null address marks the source as not pending, so its destructor does not finalize a buffer
	// it no longer owns.
	other.address = nullptr;
}

OpenGLTexture2D::AsyncTransfer& OpenGLTexture2D::AsyncTransfer::operator=(AsyncTransfer&& other)
{
	if(&other==this)
		return *this;
	// Taking the other's buffer destroys the present one, so a pending region must be uploaded
	// first. If that throws, other still holds its transfer.
	if(address)
		finalize();
	pixel_buffer = std::move(other.pixel_buffer);
	texture = other.texture;
	level = other.level;
	x = other.x;
	y = other.y;
	width = other.width;
	height = other.height;
	data_size = other.data_size;
	buffer_size = other.buffer_size;
	address = other.address;
	other.address = nullptr;
	return *this;
}

OpenGLTexture2D::AsyncTransfer::~AsyncTransfer()
{
	if(address)
	{
		// A destructor must not throw; the upload is lost when the GL refuses it.
		try
		{
			finalize();
		}
		catch(...)
		{ }
	}
}

void OpenGLTexture2D::AsyncTransfer::allocate()
{
	address = nullptr;
	pixel_buffer = std::make_unique<Buffer>();
	pixel_buffer->storage(buffer_size, STREAMING);
	address = pixel_buffer->map();
}

void OpenGLTexture2D::AsyncTransfer::finalize()
{
	// Cleared first, so that a throw below is not followed by a second attempt from the
	// destructor.
	address = nullptr;
	pixel_buffer->unmap();
	glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pixel_buffer->get_id());
	// With an unpack buffer bound, the null pointer is byte offset 0 into that buffer.
	texture->sub_image(level, x, y, width, height, nullptr);
	// Left bound, the buffer would turn the client pointers of later uploads into offsets.
	glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

} // namespace GL
} // namespace Qor
